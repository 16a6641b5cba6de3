'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./view_geometry.js');
const { fit, max_zoom, clamp_zoom, zoom_about, pan_by, source_rect, drag_velocity, glide_distance } = globalThis.gyrolume;

test('a frame fits its box at its aspect, centred, whichever side limits it', () => {
  assert.deepStrictEqual(fit(1600, 900, 320, 240), { x: 200, y: 0, width: 1200, height: 900 });
  assert.deepStrictEqual(fit(800, 1000, 320, 240), { x: 0, y: 200, width: 800, height: 600 });
  assert.deepStrictEqual(fit(0, 100, 320, 240), { x: 0, y: 0, width: 0, height: 0 });
  assert.deepStrictEqual(fit(100, 100, 0, 240), { x: 0, y: 0, width: 0, height: 0 });
});

test('the deepest zoom shows a frame pixel over two screen pixels, and at least doubles the picture', () => {
  assert.strictEqual(max_zoom(400, 800), 4);
  assert.strictEqual(max_zoom(1200, 320), 2);
  assert.strictEqual(max_zoom(0, 320), 1);
});

test('zooming about a point keeps the frame point under it in place', () => {
  const limit = 4;
  const zoomed = zoom_about({ scale: 1, x: 0.5, y: 0.5 }, 2, 0.75, 0.25, limit);
  assert.strictEqual(zoomed.scale, 2);
  // The frame point at 0.75, 0.25 of the picture stays at 0.75, 0.25 of the box.
  assert.strictEqual(zoomed.x + (0.75 - 0.5) / zoomed.scale, 0.75);
  assert.strictEqual(zoomed.y + (0.25 - 0.5) / zoomed.scale, 0.25);
  assert.strictEqual(zoom_about(zoomed, 100, 0.5, 0.5, limit).scale, limit);
  assert.deepStrictEqual(zoom_about(zoomed, 0.01, 0.5, 0.5, limit), { scale: 1, x: 0.5, y: 0.5 });
});

test('panning never brings a border into view', () => {
  const zoom = { scale: 2, x: 0.5, y: 0.5 };
  assert.deepStrictEqual(pan_by(zoom, 0.2, -0.1, 4), { scale: 2, x: 0.4, y: 0.55 });
  assert.deepStrictEqual(pan_by(zoom, 5, -5, 4), { scale: 2, x: 0.25, y: 0.75 });
  assert.deepStrictEqual(clamp_zoom({ scale: 0.5, x: 0, y: 1 }, 4), { scale: 1, x: 0.5, y: 0.5 });
});

test('the part of the frame drawn is the zoom\'s window onto it', () => {
  assert.deepStrictEqual(source_rect({ scale: 1, x: 0.5, y: 0.5 }, 800, 600), { sx: 0, sy: 0, sw: 800, sh: 600 });
  assert.deepStrictEqual(source_rect({ scale: 4, x: 0.125, y: 0.875 }, 800, 600), { sx: 0, sy: 450, sw: 200, sh: 150 });
});

test('a drag\'s velocity comes from its last 100 ms; a pointer held still has none', () => {
  const samples = [{ t: 0, x: 0, y: 0 }, { t: 50, x: 100, y: 0 }, { t: 150, x: 300, y: 10 }, { t: 200, x: 400, y: 20 }];
  assert.deepStrictEqual(drag_velocity(samples), { x: 2, y: 0.2 });
  assert.deepStrictEqual(drag_velocity([...samples, { t: 400, x: 400, y: 20 }]), { x: 0, y: 0 });
  assert.deepStrictEqual(drag_velocity(samples.slice(0, 1)), { x: 0, y: 0 });
});

test('the glide eases out: fast at first, approaching velocity times its time constant', () => {
  const first = glide_distance(2, 100, 325);
  const second = glide_distance(2, 200, 325) - first;
  assert.ok(first > second && second > 0);
  assert.ok(Math.abs(glide_distance(2, 1e6, 325) - 650) < 1e-9);
  assert.strictEqual(glide_distance(2, 0, 325), 0);
});
