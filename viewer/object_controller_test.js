'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./object_controller.js');
const { object_controller, drag_steps, linear_grid, initial_view, pan_wraps } = globalThis.gyrolume;
const view_cases = require('../qtvr/object_view_cases.json').cases;

const full_turn = { columns: 24, rows: 13, loop_size: 1, start_pan: 0, end_pan: 360, start_tilt: 90, end_tilt: -20,
  initial_pan: 0, initial_tilt: 90 };
const half_turn = { ...full_turn, columns: 5, rows: 2, end_pan: 180, initial_pan: 45 };

test('the view opens at the record\'s initial pan and tilt', () => {
  const cases = [
    [{ initial_pan: 0, initial_tilt: 90 }, 0, 0],
    [{ initial_pan: 15, initial_tilt: 80.833336 }, 1, 1],
    [{ initial_pan: 345, initial_tilt: -20 }, 23, 12],
    [{ initial_pan: 360, initial_tilt: -90 }, 0, 12], // a full turn comes back to column 0; tilt stops at the end
  ];
  for (const [angles, column, row] of cases) {
    const controller = new object_controller({ ...full_turn, ...angles });
    assert.deepStrictEqual([controller.column, controller.row], [column, row], JSON.stringify(angles));
  }
  const half = new object_controller(half_turn);
  assert.deepStrictEqual([half.column, half.row], [1, 0]);
});

// The same table runs against the page builder's rule in qtvr's tests.
for (const c of view_cases) {
  test(`the shared table: ${c.name}`, () => {
    assert.strictEqual(pan_wraps(c.grid), c.wraps);
    assert.deepStrictEqual(initial_view(c.grid), c.opens_at);
    if (c.opens_at) {
      const controller = new object_controller({ ...c.grid, loop_size: 1 });
      assert.deepStrictEqual([controller.row, controller.column, controller.wraps], [c.opens_at.row, c.opens_at.column, c.wraps]);
      // The writing side, as the writer stores it (32-bit floats), and back to the view.
      const { row, column } = c.opens_at;
      const pan = Math.fround(controller.pan_of(column));
      const tilt = Math.fround(controller.tilt_of(row));
      assert.deepStrictEqual([controller.frame_of(column, row) * c.writes.frame_duration, pan, tilt],
        [c.writes.time, c.writes.pan, c.writes.tilt]);
      assert.deepStrictEqual(initial_view({ ...c.grid, initial_pan: pan, initial_tilt: tilt }), c.opens_at);
    } else {
      assert.strictEqual(c.writes, null);
    }
  });
}

test('a page\'s grid opens where the page builder decided, whatever its angles say', () => {
  const decided = new object_controller({ ...full_turn, initial_pan: 90, opens_at: { row: 2, column: 5 }, wraps: false });
  assert.deepStrictEqual([decided.row, decided.column, decided.wraps], [2, 5, false]);
  decided.step(30, 0);
  assert.strictEqual(decided.column, 23);
});

test('angles follow the record: a full turn spreads over all columns, a partial range ends on a view', () => {
  const full = new object_controller(full_turn);
  assert.deepStrictEqual([full.pan_of(1), full.pan_of(23), full.tilt_of(1), full.tilt_of(12)], [15, 345, 90 - 110 / 12, -20]);
  const half = new object_controller(half_turn);
  assert.deepStrictEqual([half.pan_of(4), half.tilt_of(1)], [180, -20]);
});

test('pan wraps around a full turn and stops at the ends of a partial range; tilt never wraps', () => {
  const full = new object_controller(full_turn);
  full.step(-1, -1);
  assert.deepStrictEqual([full.column, full.row], [23, 0]);
  full.step(3, 20);
  assert.deepStrictEqual([full.column, full.row], [2, 12]);
  const half = new object_controller(half_turn);
  half.step(-3, 5);
  assert.deepStrictEqual([half.column, half.row], [0, 1]);
  half.step(9, -9);
  assert.deepStrictEqual([half.column, half.row], [4, 0]);
  assert.strictEqual(full.wraps, true);
  assert.strictEqual(half.wraps, false);
});

test('a drag across the whole image passes each column once', () => {
  assert.deepStrictEqual(drag_steps(25, -25, 240, 130, full_turn), { columns: 2, rows: -2 });
  assert.deepStrictEqual(drag_steps(-9, 9, 240, 130, full_turn), { columns: 0, rows: 0 });
  assert.deepStrictEqual(drag_steps(240, 130, 240, 130, full_turn), { columns: 24, rows: 13 });
});

test('frames: each view holds loop_size frames and shows its first', () => {
  const controller = new object_controller({ ...full_turn, loop_size: 3 });
  assert.strictEqual(controller.frame_of(2, 1), (24 + 2) * 3);
});

test('views nearest the current one decode first, across the seam of a full turn', () => {
  const controller = new object_controller(full_turn);
  const near = controller.views_near(5).map((v) => [v.column, v.row]);
  assert.deepStrictEqual(near[0], [0, 0]);
  assert.deepStrictEqual(near.slice(1, 3).sort(), [[1, 0], [23, 0]]);
  assert.deepStrictEqual(near.slice(3).sort(), [[2, 0], [22, 0]]);
  const all = controller.views_near(1000);
  assert.strictEqual(all.length, 24 * 13);
  assert.strictEqual(new Set(all.map((v) => v.row * 24 + v.column)).size, 24 * 13);
});

test('views near an end of a partial range come from one side only, the next row after two columns', () => {
  const controller = new object_controller({ ...half_turn, initial_pan: 180 });
  assert.deepStrictEqual(controller.views_near(4).map((v) => [v.column, v.row]), [[4, 0], [3, 0], [2, 0], [4, 1]]);
});

test('the views held decoded are the whole current row first, then the nearest of the others', () => {
  const controller = new object_controller({ ...full_turn, columns: 36, rows: 19 });
  controller.step(5, 3);
  const held = controller.views_to_hold(139);
  assert.strictEqual(held.length, 139);
  assert.deepStrictEqual(held.slice(0, 36).map((v) => v.row), Array(36).fill(3));
  assert.strictEqual(new Set(held.slice(0, 36).map((v) => v.column)).size, 36);
  assert.deepStrictEqual(held[0], { column: 5, row: 3 });
  assert.deepStrictEqual([held[36].row, held[36].column], [2, 5]);
  assert.strictEqual(new Set(held.map((v) => v.row * 36 + v.column)).size, 139);
  // A partial range's row stops at its ends.
  const half = new object_controller(half_turn);
  assert.deepStrictEqual(half.views_to_hold(6).map((v) => [v.column, v.row]), [[1, 0], [2, 0], [0, 0], [3, 0], [4, 0], [1, 1]]);
});

test('the views near a huge grid come without visiting the grid', () => {
  const controller = new object_controller({ ...full_turn, columns: 32767, rows: 32767 });
  const started = process.hrtime.bigint();
  assert.strictEqual(controller.views_near(1024).length, 1024);
  assert.ok(process.hrtime.bigint() - started < 1000000000n);
});

test('a linear movie is one row of its frames that does not wrap', () => {
  const controller = new object_controller(linear_grid(7));
  controller.step(-1, 0);
  assert.deepStrictEqual([controller.column, controller.wraps], [0, false]);
  controller.step(10, 0);
  assert.strictEqual(controller.column, 6);
});
