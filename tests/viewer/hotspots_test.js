// Hotspots in Debian's chromium: a point of a captured cube's model is marked in every view where
// the cube shows it and hidden where the cube covers it, as worked out here from each view's camera
// and the cube itself; places given in a few photos follow the turn; choosing a marker, by the
// mouse or by Enter, fires hotspot-click.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { context, gyrolume, run, movie_path, lqt_movie } = require('./chromium_support.js');

const rows = 13, columns = 24, width = 320, height = 240;
const corner = [1, 1, 1];

// A cube of 2 made of eight cubes of 1: the one at the marked corner red, the others grey.
function cube_model(name) {
  const lines = ['mtllib cube.mtl'];
  let vertices = 0;
  for (const [x, y, z] of [0, 1].flatMap((i) => [0, 1].flatMap((j) => [0, 1].map((k) => [i - 1, j - 1, k - 1])))) {
    for (let v = 0; v < 8; v++) lines.push(`v ${x + (v & 1)} ${y + ((v >> 1) & 1)} ${z + ((v >> 2) & 1)}`);
    lines.push(`usemtl ${x === 0 && y === 0 && z === 0 ? 'red' : 'grey'}`);
    // Each side as two triangles, counter-clockwise seen from outside.
    for (const quad of [[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4], [2, 6, 7, 3], [0, 4, 6, 2], [1, 3, 7, 5]]) {
      const [a, b, c, d] = quad.map((i) => vertices + i + 1);
      lines.push(`f ${a} ${b} ${c}`, `f ${a} ${c} ${d}`);
    }
    vertices += 8;
  }
  fs.writeFileSync(movie_path('cube.mtl'), 'newmtl red\nKd 0.9 0.05 0.05\nnewmtl grey\nKd 0.5 0.5 0.5\n');
  fs.writeFileSync(movie_path(name), `${lines.join('\n')}\n`);
  return movie_path(name);
}

// Each view's projection, read from the movie's own item here rather than by gyrolume.
function view_projections(movie) {
  const bytes = fs.readFileSync(movie);
  const at = bytes.indexOf(Buffer.from('Gcam')) + 4;
  assert.ok(at > 4, 'the movie keeps its views\u2019 cameras');
  const [frame_width, frame_height, views] = [4, 8, 20].map((o) => bytes.readUInt32BE(at + o));
  assert.deepStrictEqual([frame_width, frame_height, views], [width, height, rows * columns]);
  // Each view: its 16 numbers, the depths' range, and its deflated depth image after its size.
  const projections = [];
  for (let view = 0, next = at + 24; view < views; view++) {
    projections.push(Array.from({ length: 16 }, (_, i) => bytes.readFloatBE(next + 4 * i)));
    next += 76 + bytes.readUInt32BE(next + 72);
  }
  return projections;
}

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const minus = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];

// Where the camera stands: the point every row but the depth's sends to zero (Cramer's rule).
function eye_of(m) {
  const r = [0, 1, 3].map((i) => m.slice(4 * i, 4 * i + 4));
  const det = (a, b, c) => a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  const columns_of = (k) => r.map((row) => (k < 3 ? row[k] : -row[3]));
  const a = [0, 1, 2].map((k) => columns_of(k));
  const d = det(a[0], a[1], a[2]);
  const rhs = columns_of(3);
  return [0, 1, 2].map((k) => det(...a.map((col, i) => (i === k ? rhs : col))) / d);
}

// How far the sight line from the eye to the corner runs inside the cube before it reaches it.
function covered_length(eye) {
  const direction = minus(corner, eye);
  let enter = 0, leave = 1;
  for (let axis = 0; axis < 3; axis++) {
    const t1 = (-1 - eye[axis]) / direction[axis], t2 = (1 - eye[axis]) / direction[axis];
    enter = Math.max(enter, Math.min(t1, t2));
    leave = Math.min(leave, Math.max(t1, t2));
  }
  return enter < leave ? (1 - enter) * Math.hypot(...direction) : 0;
}

function project(m, p) {
  const row = (i) => m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
  return { x: row(0) / row(3), y: row(1) / row(3) };
}

// In the page: each view in turn, the marker's centre in the frame's pixels (null when hidden), the
// nearest red pixel of the frame shown to it and how many red pixels the frame shows.
async function walk_views(page) {
  return page.evaluate(async ([rows, columns]) => {
    const root = document.getElementById('gyrolume-player');
    const player = root.gyrolume;
    const marker = root.querySelector('.gyrolume-hotspot[data-id="corner"]');
    const seen = [];
    for (let row = 0; row < rows; row++) {
      for (let column = 0; column < columns; column++) {
        player.go_to(row, column);
        const frame = String(row * columns + column);
        while (root.dataset.shownFrame !== frame) await new Promise((resolve) => requestAnimationFrame(resolve));
        const bitmap = player.painted;
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        const red_at = (x, y) => {
          const i = 4 * (y * bitmap.width + x);
          return pixels[i] > pixels[i + 1] + 50 && pixels[i] > pixels[i + 2] + 50;
        };
        let reds = 0;
        for (let y = 0; y < bitmap.height; y++) for (let x = 0; x < bitmap.width; x++) reds += red_at(x, y);
        const box = player.canvas.getBoundingClientRect();
        let at = null, red = null;
        if (!marker.hidden) {
          const mark = marker.getBoundingClientRect();
          at = { x: (mark.x + mark.width / 2 - box.x) * bitmap.width / box.width,
            y: (mark.y + mark.height / 2 - box.y) * bitmap.height / box.height };
          for (let y = Math.max(0, Math.floor(at.y) - 6); y <= Math.min(bitmap.height - 1, at.y + 6); y++) {
            for (let x = Math.max(0, Math.floor(at.x) - 6); x <= Math.min(bitmap.width - 1, at.x + 6); x++) {
              const distance = Math.hypot(x + 0.5 - at.x, y + 0.5 - at.y);
              if (red_at(x, y) && (red === null || distance < red)) red = distance;
            }
          }
        }
        seen.push({ at, red, reds });
      }
    }
    return seen;
  }, [rows, columns]);
}

// Opens a page gyrolume view wrote; `clicks` collects every hotspot-click, which the page handles
// itself, so that no link is followed.
async function open_page(html) {
  const page = await context.browser.newPage({ viewport: { width: 800, height: 700 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`file://${html}`);
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state === 'ready');
  await page.evaluate(() => {
    window.clicks = [];
    document.addEventListener('hotspot-click', (event) => {
      window.clicks.push(event.detail);
      event.preventDefault();
    });
  });
  return { page, errors };
}

test('a corner of a captured cube is marked where it shows in every view and hidden where the cube covers it', async () => {
  const movie = movie_path('cube.mov');
  run(gyrolume, ['capture', cube_model('cube.obj'), '-o', movie, '--columns', String(columns), '--rows', String(rows),
    '--size', `${width}x${height}`]);
  const spots = movie_path('cube-spots.json');
  fs.writeFileSync(spots, JSON.stringify({ hotspots: [
    { id: 'corner', label: 'The red corner', link: 'https://example.com/corner', at: corner },
    { id: 'top', label: 'The top', at: [0, 1, 0] },
  ] }));
  const html = movie_path('cube.html');
  run(gyrolume, ['view', movie, '-o', html, '--hotspots', spots]);
  const { page, errors } = await open_page(html);
  const seen = await walk_views(page);
  const projections = view_projections(movie);
  let shown = 0, on_red = 0;
  for (let view = 0; view < rows * columns; view++) {
    const m = projections[view];
    const covered = covered_length(eye_of(m));
    const { at, red, reds } = seen[view];
    // Shown exactly where nothing of the cube lies between the eye and the corner.
    assert.strictEqual(at !== null, covered === 0, `view ${view}: ${at ? 'shown' : 'hidden'}, covered for ${covered}`);
    if (!at) continue;
    shown++;
    const expected = project(m, corner);
    assert.ok(Math.hypot(at.x - expected.x, at.y - expected.y) < 1, `view ${view}: marker at ${at.x}, ${at.y}, ` +
      `the corner at ${expected.x}, ${expected.y}`);
    // Where the frame shows the red cube at all, the marker stands at its corner.
    if (reds >= 20) {
      on_red++;
      assert.ok(red !== null && red <= 2, `view ${view}: the nearest red pixel is ${red} pixels from the marker`);
    }
  }
  // Both kinds of view are there: the corner turns away behind the cube and back.
  assert.ok(shown > 100 && shown < rows * columns - 40, `${shown} views show the corner`);
  assert.ok(on_red > 100, `${on_red} views show it red`);

  // Zoomed in towards the corner and moved, the marker stays on it in the canvas as drawn.
  const view = seen.findIndex((v, i) => Math.floor(i / columns) === 6 && v.at && v.reds >= 20);
  const zoomed = await page.evaluate(async ([row, column]) => {
    const root = document.getElementById('gyrolume-player');
    const player = root.gyrolume;
    player.go_to(row, column);
    const marker = root.querySelector('.gyrolume-hotspot[data-id="corner"]');
    const places = marker.places, at = 3 * player.controller.view_index();
    player.set_zoom({ scale: 2, x: places[at] / 320 + 0.05, y: places[at + 1] / 240 + 0.1 });
    const box = player.canvas.getBoundingClientRect(), mark = marker.getBoundingClientRect();
    const scale = player.canvas.width / box.width;
    const x = (mark.x + mark.width / 2 - box.x) * scale, y = (mark.y + mark.height / 2 - box.y) * scale;
    const pixels = player.canvas.getContext('2d').getImageData(Math.round(x) - 5, Math.round(y) - 5, 11, 11).data;
    let red = null;
    for (let i = 0; i < 121; i++) {
      const distance = Math.hypot((i % 11) - 5, Math.floor(i / 11) - 5);
      if (pixels[4 * i] > pixels[4 * i + 1] + 50 && pixels[4 * i] > pixels[4 * i + 2] + 50 && (red === null || distance < red)) red = distance;
    }
    return { hidden: marker.hidden, zoom: player.zoom.scale, red };
  }, [Math.floor(view / columns), view % columns]);
  assert.deepStrictEqual({ ...zoomed, red: zoomed.red !== null && zoomed.red <= 3 }, { hidden: false, zoom: 2, red: true },
    JSON.stringify(zoomed));
  await page.evaluate(() => document.getElementById('gyrolume-player').gyrolume.set_zoom({ scale: 1, x: 0.5, y: 0.5 }));

  // Each marker is named by its label; Tab reaches it from the picture, a click or Enter fires
  // hotspot-click, and the page that handles it keeps the link from being followed.
  assert.strictEqual(await page.getByRole('link', { name: 'The red corner' }).getAttribute('href'), 'https://example.com/corner');
  // A view that shows both, from above.
  const both = await page.evaluate(() => {
    const root = document.getElementById('gyrolume-player');
    const [a, b] = [...root.querySelectorAll('.gyrolume-hotspot')].map((marker) => marker.places);
    const view = a.findIndex((_, i) => i % 3 === 2 && a[i] && b[i]);
    root.gyrolume.go_to(Math.floor((view - 2) / 3 / 24), ((view - 2) / 3) % 24);
    return (view - 2) / 3;
  });
  assert.ok(both >= 0);
  await page.locator('canvas').focus();
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.id), 'corner');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.id), 'top');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'The top' }).click();
  await page.getByRole('link', { name: 'The red corner' }).click();
  assert.deepStrictEqual(await page.evaluate(() => window.clicks), [
    { id: 'corner', label: 'The red corner', link: 'https://example.com/corner' },
    { id: 'top', label: 'The top', link: null },
    { id: 'corner', label: 'The red corner', link: 'https://example.com/corner' },
  ]);
  assert.ok(page.url().startsWith('file://'), page.url());
  // A web folder describes them alike.
  const site = movie_path('cube-site');
  run(gyrolume, ['view', movie, '--web', site, '--hotspots', spots]);
  const embedded = await page.evaluate(() => JSON.parse(document.getElementById('gyrolume-movie').textContent).hotspots);
  assert.deepStrictEqual(JSON.parse(fs.readFileSync(path.join(site, 'movie.json'), 'utf8')).hotspots, embedded);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a place given in a few photos follows the turn between them, hidden where the file says', async () => {
  const movie = lqt_movie('turn.mov', { rows: 1, columns: 8, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const spots = movie_path('turn-spots.json');
  fs.writeFileSync(spots, JSON.stringify({ hotspots: [{ id: 'badge', label: 'The badge', views: { 1: [20, 30], 5: [100, 70] },
    hidden: [6] }] }));
  const html = movie_path('turn.html');
  run(gyrolume, ['view', movie, '-o', html, '--hotspots', spots]);
  const { page, errors } = await open_page(html);
  const places = await page.evaluate(async () => {
    const root = document.getElementById('gyrolume-player');
    const player = root.gyrolume;
    const marker = root.querySelector('.gyrolume-hotspot');
    const out = [];
    for (let column = 0; column < 8; column++) {
      player.go_to(0, column);
      while (root.dataset.shownFrame !== String(column)) await new Promise((resolve) => requestAnimationFrame(resolve));
      const box = player.canvas.getBoundingClientRect(), mark = marker.getBoundingClientRect();
      out.push(marker.hidden ? null : [Math.round((mark.x + mark.width / 2 - box.x) * 160 / box.width),
        Math.round((mark.y + mark.height / 2 - box.y) * 120 / box.height)]);
    }
    return out;
  });
  // From column 1 to 5 a fifth of the way a column; on from 5 round the turn to 1, through 6 (hidden), 7 and 0.
  assert.deepStrictEqual(places, [[40, 40], [20, 30], [40, 40], [60, 50], [80, 60], [100, 70], null, [60, 50]]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});
