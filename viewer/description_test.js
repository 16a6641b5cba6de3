'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./object_controller.js');
require('./description.js');
const { check_description, description_error, within } = globalThis.gyrolume;

// A web folder's description of a 2 × 3 movie, as the page builder writes it.
function description(change = (d) => d) {
  const d = {
    initial_node: 0, cache_bytes: 268435456,
    nodes: [{ name: '', panorama: false, first_frame: 0, frame_count: 6, frame_seconds: 0.1,
      grid: { kind: 'object movie', version: 1, columns: 3, rows: 2, loop_size: 1, movie_type: 1, field_of_view: 180,
        start_pan: 0, end_pan: 360, start_tilt: 90, end_tilt: -20, initial_pan: 0, initial_tilt: 90,
        controller: 'stna', wraps: true, opens_at: { row: 0, column: 0 } } }],
    sizes: [{ width: 320, height: 240, zoom: false }, { width: 640, height: 480, zoom: true }],
    frames: [...Array(6).keys()].map((i) => ({ type: 'image/jpeg', file: `frames/320/${i}.jpg`,
      files: [`frames/320/${i}.jpg`, `frames/640/${i}.jpg`] })),
  };
  change(d);
  return d;
}

// What the console is told while `run` runs.
function said(run) {
  const messages = [];
  const warn = console.warn;
  console.warn = (text) => messages.push(text);
  try {
    return { result: run(), messages };
  } finally {
    console.warn = warn;
  }
}

test('a description as the page builder writes it is taken as it is, without a word', () => {
  const { result, messages } = said(() => check_description(description()));
  assert.deepStrictEqual(messages, []);
  assert.strictEqual(result.nodes[0].grid.columns, 3);
  assert.deepStrictEqual(result.nodes[0].grid.opens_at, { row: 0, column: 0 });
  assert.strictEqual(result.frames[5].files[1], 'frames/640/5.jpg');
  assert.strictEqual(result.sizes[1].zoom, true);
  assert.strictEqual(result.cache_bytes, 268435456);
});

test('a value that cannot stand is refused, naming its field and what it is', () => {
  const cases = [
    [(d) => { d.nodes[0].grid.columns = 1e300; }, 'nodes[0].grid.columns is 1e+300, not a whole number from 1 to 32767'],
    [(d) => { d.nodes[0].grid.columns = 0; }, 'nodes[0].grid.columns is 0, not a whole number from 1 to 32767'],
    [(d) => { d.nodes[0].grid.rows = -3; }, 'nodes[0].grid.rows is -3, not a whole number from 1 to 32767'],
    [(d) => { d.nodes[0].grid.rows = '2'; }, 'nodes[0].grid.rows is "2", not a whole number from 1 to 32767'],
    [(d) => { d.nodes[0].grid.loop_size = 1.5; }, 'nodes[0].grid.loop_size is 1.5, not a whole number from 1 to 32767'],
    [(d) => { d.nodes[0].grid.start_tilt = null; }, 'nodes[0].grid.start_tilt is null, not a number'],
    [(d) => { d.nodes[0].grid = 7; }, 'nodes[0].grid is 7, not an object grid'],
    [(d) => { d.nodes[0].frame_count = 7; }, 'nodes[0].frame_count is 7, not a whole number from 0 to 6'],
    [(d) => { d.nodes[0].first_frame = 2; }, 'nodes[0].frame_count is 6, not a whole number from 0 to 4'],
    [(d) => { d.nodes[0].first_frame = -1; }, 'nodes[0].first_frame is -1, not a whole number from 0 to 6'],
    [(d) => { d.nodes = []; }, 'nodes is a list, not a list of one node or more'],
    [(d) => { delete d.nodes; }, 'nodes is undefined, not a list of one node or more'],
    [(d) => { d.nodes[0] = 'node'; }, 'nodes[0] is "node", not a node'],
    [(d) => { d.frames = {}; }, 'frames is an object, not a list of frames'],
    [(d) => { d.frames[2].type = 4; }, 'frames[2].type is 4, not a picture type'],
    [(d) => { d.frames[2].file = ''; }, 'frames[2].file is "", not a file name'],
    [(d) => { d.frames[3].files.pop(); }, 'frames[3].files is a list, not a list of 2 file names, one for each size'],
    [(d) => { d.sizes[1].width = 100; }, 'sizes[1].width is 100, not at least the width before it (320)'],
    [(d) => { d.sizes[0].height = 70000; }, 'sizes[0].height is 70000, not a whole number from 1 to 65535'],
    [(d) => { d.sizes = []; }, 'sizes is a list, not a list of frame sizes'],
    [(d) => { d.nodes[0].name = 'x'.repeat(100); d.nodes[0].grid.end_pan = 'x'.repeat(100); },
      'nodes[0].grid.end_pan is "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..., not a number'],
  ];
  for (const [change, message] of cases) {
    assert.throws(() => check_description(description(change)),
      (error) => error instanceof description_error && error.message === message, message);
  }
  assert.throws(() => check_description([]), { message: 'the description is a list, not an object' });
  assert.throws(() => check_description(null), { message: 'the description is null, not an object' });
});

test('a value that can be mended is, said once in the console with what is used instead', () => {
  const cases = [
    [(d) => { d.initial_node = 9; }, 'initial_node is 9, not one of the 1 nodes (0 to 0); using 0',
      (r) => r.initial_node === 0],
    [(d) => { d.nodes[0].grid.opens_at = { row: -3, column: 7 }; },
      'nodes[0].grid.opens_at (row -3, column 7) is outside the grid of 2 \u00d7 3; using row 0, column 2',
      (r) => r.nodes[0].grid.opens_at.row === 0 && r.nodes[0].grid.opens_at.column === 2],
    [(d) => { d.nodes[0].grid.opens_at = 'front'; d.nodes[0].grid.initial_tilt = -20; },
      'nodes[0].grid.opens_at is "front", not a row and a column; using row 1, column 0',
      (r) => r.nodes[0].grid.opens_at.row === 1],
    [(d) => { d.nodes[0].grid.wraps = 'yes'; }, 'nodes[0].grid.wraps is "yes", not true or false; using true',
      (r) => r.nodes[0].grid.wraps === true],
    [(d) => { d.cache_bytes = 'lots'; }, 'cache_bytes is "lots", not a number of bytes; using the default',
      (r) => r.cache_bytes === undefined],
    [(d) => { d.nodes[0].frame_seconds = -1; }, 'nodes[0].frame_seconds is -1, not a number of seconds; using 0',
      (r) => r.nodes[0].frame_seconds === 0],
  ];
  for (const [change, message, holds] of cases) {
    const { result, messages } = said(() => check_description(description(change)));
    assert.deepStrictEqual(messages, [`gyrolume-player: ${message}`]);
    assert.ok(holds(result), message);
  }
});

test('a description without sizes keeps its frames as they are', () => {
  const result = check_description(description((d) => {
    delete d.sizes;
    for (const frame of d.frames) delete frame.files;
  }));
  assert.strictEqual(result.sizes, null);
  assert.strictEqual(result.frames[0].file, 'frames/320/0.jpg');
});

test('a method argument or an attribute is a number within its range, or said to be what it is', () => {
  const cases = [
    [['3', 0, 5, 'goTo row'], 3, []],
    [[7, 0, 5, 'goTo row'], 5, ['gyrolume-player: goTo row is 7, outside 0 to 5; using 5']],
    [['x', 0, 5, 'goTo row'], null, ['gyrolume-player: goTo row is "x", not a number; ignored']],
    [[NaN, 1, 4, 'zoomTo scale'], null, ['gyrolume-player: zoomTo scale is NaN, not a number; ignored']],
    [[{}, 1, 4, 'zoomTo scale'], null, ['gyrolume-player: zoomTo scale is an object, not a number; ignored']],
    [['', 1, 4, 'zoomTo scale'], null, ['gyrolume-player: zoomTo scale is "", not a number; ignored']],
    [[100, 2, 25, 'spin-speed', ' views a second'], 25,
      ['gyrolume-player: spin-speed is 100 views a second, outside 2 to 25 views a second; using 25 views a second']],
  ];
  for (const [args, expected, messages] of cases) {
    const outcome = said(() => within(...args));
    assert.strictEqual(outcome.result, expected, String(args));
    assert.deepStrictEqual(outcome.messages, messages);
  }
});
