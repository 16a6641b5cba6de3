'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./frame_decoder.js');
require('./frame_cache.js');
const { frame_cache, cache_budget } = globalThis.gyrolume;

test('the cache keeps as many decoded frames as 256 MiB hold, whatever their size', () => {
  const cases = [
    [320, 240, 873],
    [64, 48, 1024], // at most 1,024 frames however small
    [4096, 4096, 4], // 64 MiB each
    [8000, 8000, 1], // 244 MiB: the one on screen alone
    [16384, 16384, 1],
  ];
  for (const [width, height, capacity] of cases) {
    const cache = new frame_cache(() => Promise.reject(new Error('unused')), 10);
    cache.fit_budget(width, height);
    assert.strictEqual(cache.capacity, capacity, `${width}x${height}`);
    assert.ok(cache.capacity === 1 || cache.capacity * width * height * 4 <= 256 * 1024 * 1024);
  }
});

test('a cache given a budget keeps as many frames as it holds', () => {
  const cases = [
    [320, 240, 5 * 320 * 240 * 4, 5],
    [320, 240, 5 * 320 * 240 * 4 - 1, 4],
    [320, 240, 0, 1], // the one on screen, whatever the budget
    [64, 48, 2 * 1024 * 1024 * 1024, 1024],
    [4096, 4096, 1024 * 1024 * 1024, 16],
  ];
  for (const [width, height, budget, capacity] of cases) {
    const cache = new frame_cache(() => Promise.reject(new Error('unused')), 10, () => {}, budget);
    cache.fit_budget(width, height);
    assert.strictEqual(cache.capacity, capacity, `${width}x${height} in ${budget} bytes`);
  }
});

test('the budget is the element attribute, else the page description, else 256 MiB', () => {
  const cases = [
    [null, undefined, 256 * 1024 * 1024],
    [null, 1000, 1000],
    [null, 0, 0],
    ['64M', 1000, 64 * 1024 * 1024],
    ['3k', undefined, 3072],
    ['2G', undefined, 2 * 1024 * 1024 * 1024],
    ['123', 1000, 123],
    // Neither form of a whole number: passed over.
    ['1.5M', 1000, 1000],
    ['-1', undefined, 256 * 1024 * 1024],
    ['12 M', undefined, 256 * 1024 * 1024],
    ['', 1000, 1000],
    [null, '1000', 256 * 1024 * 1024],
    [null, -1, 256 * 1024 * 1024],
    [null, Infinity, 256 * 1024 * 1024],
  ];
  for (const [attribute, described, budget] of cases)
    assert.strictEqual(cache_budget(attribute, described), budget, `${attribute} over ${described}`);
});

// Decodes that end when the test lets them, as the browser's decoder does in its own time.
function held_decodes() {
  const held = [];
  globalThis.createImageBitmap = (blob) => new Promise((resolve) => held.push(() => resolve({
    frame: blob.frame, width: 1, height: 1, closed: false, close() { this.closed = true; } })));
  const settle = async () => {
    for (let rounds = 0; rounds < 100; rounds++) {
      await new Promise((resolve) => setImmediate(resolve));
      while (held.length) held.shift()();
    }
  };
  return settle;
}

test('the cache never holds more frames than its capacity, however the view jumps while frames decode', async () => {
  const settle = held_decodes();
  // Four frames of one pixel in a budget of 16 bytes.
  const cases = [
    // Each prefetch in turn, with the decodes let go after it or not.
    [[[0, 1, 2, 3], true], [[10, 11, 12, 13], true]],
    [[[0, 1, 2, 3], false], [[10, 11, 12, 13], true]],
    [[[0, 1, 2, 3], true], [[2, 3, 20, 21], false], [[40, 41, 42, 43], true]],
  ];
  for (const steps of cases) {
    const c = new frame_cache(async (frame) => ({ frame }), 100, () => {}, 16);
    c.fit_budget(1, 1);
    assert.strictEqual(c.capacity, 4);
    const bitmaps = [];
    for (const [frames, let_go] of steps) {
      c.prefetch(frames);
      if (let_go) await settle();
      for (const bitmap of c.decoded.values()) bitmaps.push(bitmap);
      assert.ok(c.decoded.size <= 4, `${c.decoded.size} frames held`);
    }
    await settle();
    const last = steps[steps.length - 1][0];
    assert.deepStrictEqual([...c.decoded.keys()].sort((a, b) => a - b), last, JSON.stringify(steps));
    for (const bitmap of c.decoded.values()) assert.strictEqual(bitmap.closed, false);
    // Every frame let go was closed, so that its memory goes at once.
    for (const bitmap of bitmaps) assert.strictEqual(bitmap.closed, !last.includes(bitmap.frame));
  }
});
