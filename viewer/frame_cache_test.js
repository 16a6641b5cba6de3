'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./frame_cache.js');
const { frame_cache } = globalThis.gyrolume;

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
