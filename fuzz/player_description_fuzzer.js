#!/usr/bin/env node
// A fuzz target for the player's reading of a movie's description (movie.json): every input either
// is refused with a description_error naming a field, or comes out as a description whose every
// number the player can use, whose opening view lies in its grid and whose views to hold are found
// in bounded time. `fuzz(bytes)` is the target (as Jazzer.js calls one); run as a program it mutates
// descriptions as the page builder writes them, with hostile values and raw bytes, from a seed:
//   node fuzz/player_description_fuzzer.js [--runs N] [--seconds S] [--seed K]
// Any finding is printed with its input, and the exit status is 1.
'use strict';
const path = require('node:path');
const viewer = path.join(__dirname, '..', 'viewer');
require(path.join(viewer, 'object_controller.js'));
require(path.join(viewer, 'description.js'));
require(path.join(viewer, 'player.js'));
require(path.join(viewer, 'player_hotspots.js'));
const { check_description, check_hotspots, description_error, object_controller } = globalThis.gyrolume;

const slow_ms = 1000;

function check_whole(value, min, max, what) {
  if (!Number.isInteger(value) || value < min || value > max) throw new Error(`${what} is ${value}, outside ${min} to ${max}`);
}

// The target: one input, as bytes of JSON.
function fuzz(bytes) {
  let parsed;
  try {
    parsed = JSON.parse(Buffer.from(bytes).toString('utf8'));
  } catch (error) {
    return;  // not JSON: the player's fetch says the description is damaged
  }
  let checked, hotspots;
  const warn = console.warn;
  console.warn = () => {};
  try {
    checked = check_description(parsed);
    hotspots = check_hotspots(parsed.hotspots);
  } catch (error) {
    if (error instanceof description_error && /^[a-z_[\]0-9.]+ is .*, not /.test(error.message) ||
        error instanceof description_error && error.message.startsWith('the description is ')) return;
    throw error;
  } finally {
    console.warn = warn;
  }
  check_whole(checked.initial_node, 0, checked.nodes.length - 1, 'initial_node');
  // Every hotspot's link runs nothing, and its places are numbers, three a view.
  for (const spot of hotspots ? hotspots.spots : []) {
    if (spot.link !== null && /^\s*(javascript|data|vbscript):/i.test(spot.link)) throw new Error(`link ${spot.link}`);
    if (spot.places.length % 3 || !spot.places.every(Number.isFinite)) throw new Error(`places of ${spot.id}`);
  }
  for (const node of checked.nodes) {
    check_whole(node.first_frame, 0, checked.frames.length, 'first_frame');
    check_whole(node.frame_count, 0, checked.frames.length - node.first_frame, 'frame_count');
    if (!Number.isFinite(node.frame_seconds) || node.frame_seconds < 0) throw new Error(`frame_seconds ${node.frame_seconds}`);
    if (!node.grid) continue;
    const { grid } = node;
    check_whole(grid.opens_at.row, 0, grid.rows - 1, 'opens_at.row');
    check_whole(grid.opens_at.column, 0, grid.columns - 1, 'opens_at.column');
    const controller = new object_controller(grid);
    const frame = controller.frame_of(controller.column, controller.row);
    check_whole(frame, 0, grid.rows * grid.columns * grid.loop_size - 1, 'the opening frame');
    for (const view of controller.views_to_hold(64)) {
      check_whole(view.row, 0, grid.rows - 1, 'a held row');
      check_whole(view.column, 0, grid.columns - 1, 'a held column');
    }
    const pan = controller.pan_of(controller.column);
    const tilt = controller.tilt_of(controller.row);
    if (!Number.isFinite(pan) || !Number.isFinite(tilt)) throw new Error(`pan ${pan}, tilt ${tilt}`);
  }
}

// Descriptions as the page builder writes them: a web folder's with sizes, a single page's without.
function seeds() {
  const grid = (columns, rows) => ({ kind: 'object movie', version: 1, columns, rows, loop_size: 1, movie_type: 1,
    field_of_view: 180, start_pan: 0, end_pan: 360, start_tilt: 90, end_tilt: -20, initial_pan: 0, initial_tilt: 90,
    controller: 'stna', wraps: true, opens_at: { row: 0, column: 0 } });
  const frames = (count, sized) => [...Array(count).keys()].map((i) => (sized
    ? { type: 'image/jpeg', file: `frames/960/${i}.jpg`, files: [`frames/480/${i}.jpg`, `frames/960/${i}.jpg`] }
    : { type: 'image/png' }));
  return [
    { initial_node: 0, cache_bytes: 268435456, sizes: [{ width: 480, height: 360, zoom: false }, { width: 960, height: 720, zoom: true }],
      nodes: [{ name: '', panorama: false, grid: grid(6, 3), first_frame: 0, frame_count: 18, frame_seconds: 0.1 }],
      frames: frames(18, true),
      hotspots: { width: 960, height: 720, spots: [
        { id: 'lid', label: 'The lid', link: 'https://example.com/lid', places: [...Array(18).keys()].flatMap((i) => [i, 2 * i, i % 2]) },
        { id: 'base', label: 'The base', link: null, places: [...Array(18).keys()].flatMap(() => [480, 700, 1]) }] } },
    { initial_node: 1, cache_bytes: 1048576,
      nodes: [{ name: 'pano', panorama: true, grid: null, first_frame: 0, frame_count: 1, frame_seconds: 0 },
        { name: 'object', panorama: false, grid: grid(4, 1), first_frame: 1, frame_count: 4, frame_seconds: 0.5 }],
      frames: frames(5, false) },
    { initial_node: 0, nodes: [{ name: '', panorama: false, grid: null, first_frame: 0, frame_count: 3, frame_seconds: 0.04 }],
      frames: frames(3, false) },
  ];
}

// A small, seeded generator, so that a run can be repeated from its seed.
function generator(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state / 4294967296;
  };
  return { next, below: (n) => Math.floor(next() * n), pick: (list) => list[Math.floor(next() * list.length)] };
}

const hostile_values = [0, -3, 1, 2, 1.5, -0, 1e300, -1e300, 32767, 32768, 65535, 65536, 2 ** 53, -(2 ** 31), '7', '', 'x',
  '1e300', null, true, false, [], [1, 2], {}, { row: 1e9, column: -1e9 }, { row: '0', column: 0 }, 'a'.repeat(10000)];

// Every place in a value where a leaf or a child can be changed: [parent, key] pairs.
function places(value, out = []) {
  if (value && typeof value === 'object') {
    for (const key of Object.keys(value)) {
      out.push([value, key]);
      places(value[key], out);
    }
  }
  return out;
}

function mutate(seed, random) {
  const value = structuredClone(seed);
  for (let changes = 1 + random.below(4); changes > 0; changes--) {
    const all = places(value);
    if (all.length === 0) break;
    const [parent, key] = random.pick(all);
    const action = random.below(10);
    if (action < 6) parent[key] = structuredClone(random.pick(hostile_values));
    else if (action < 7) delete parent[key];
    else if (action < 8 && Array.isArray(parent[key])) parent[key].push(structuredClone(parent[key][0]));
    else if (action < 9 && Array.isArray(parent[key])) parent[key].length = random.below(parent[key].length + 1);
    else if (typeof parent[key] === 'number') parent[key] = parent[key] * random.pick([-1, 2, 1000, 1e-9]) + random.pick([0, 1, -1, 0.5]);
  }
  let text = JSON.stringify(value);
  // Now and then the bytes themselves: a description cut short or with a byte changed.
  if (random.below(8) === 0) {
    const bytes = Buffer.from(text);
    const at = random.below(bytes.length);
    text = random.below(2) ? bytes.subarray(0, at).toString('latin1') : (bytes[at] = random.below(256), bytes.toString('latin1'));
  }
  return Buffer.from(text, 'latin1');
}

function main(argv) {
  const option = (name, fallback) => {
    const at = argv.indexOf(name);
    return at >= 0 && at + 1 < argv.length ? Number(argv[at + 1]) : fallback;
  };
  const runs = option('--runs', Infinity);
  const seconds = option('--seconds', runs === Infinity ? 30 : Infinity);
  const seed = option('--seed', 1);
  const random = generator(seed);
  const bases = seeds();
  const began = Date.now();
  let done = 0;
  for (; done < runs && (Date.now() - began) / 1000 < seconds; done++) {
    const input = mutate(random.pick(bases), random);
    const started = Date.now();
    try {
      fuzz(input);
    } catch (error) {
      console.error(`player_description_fuzzer: run ${done} of seed ${seed}: ${error.stack}\ninput: ${input.toString('latin1').slice(0, 4000)}`);
      return 1;
    }
    if (Date.now() - started > slow_ms) {
      console.error(`player_description_fuzzer: run ${done} of seed ${seed} took ${Date.now() - started} ms\ninput: ${input.toString('latin1').slice(0, 4000)}`);
      return 1;
    }
  }
  console.log(`player_description_fuzzer: ${done} runs from seed ${seed}, no finding`);
  return 0;
}

module.exports = { fuzz };
if (require.main === module) process.exitCode = main(process.argv.slice(2));
