'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./description.js');
require('./player.js');
require('./player_hotspots.js');
const { check_hotspots } = globalThis.gyrolume;

const spot = (more) => ({ id: 'lid', label: 'The lid', link: null, places: [10, 20, 1, 30, 40, 0], ...more });

test('a description\u2019s hotspots are kept as they are when every field stands', () => {
  assert.strictEqual(check_hotspots(undefined), null);
  const checked = check_hotspots({ width: 320, height: 240, spots: [spot(), spot({ id: 'b', link: 'parts/b.html' }),
    spot({ id: 'c', link: 'https://example.com/c?x=1' })] });
  assert.deepStrictEqual(checked.spots.map((s) => s.link), [null, 'parts/b.html', 'https://example.com/c?x=1']);
  assert.deepStrictEqual(checked.spots[0].places, [10, 20, 1, 30, 40, 0]);
});

test('each field of the hotspots that cannot stand is refused by name', () => {
  const cases = [
    [[], 'hotspots is a list, not an object with a list of spots'],
    [{ width: 0, height: 240, spots: [] }, 'hotspots.width is 0, not a number of pixels'],
    [{ width: 320, height: 240, spots: [7] }, 'hotspots.spots[0] is 7, not a hotspot'],
    [{ width: 320, height: 240, spots: [spot({ label: '' })] }, 'hotspots.spots[0].label is "", not a text'],
    [{ width: 320, height: 240, spots: [spot({ link: 'javascript:alert(1)' })] },
      'hotspots.spots[0].link is "javascript:alert(1)", not an http, https or relative link'],
    [{ width: 320, height: 240, spots: [spot({ link: ' javascript:alert(1)' })] },
      'hotspots.spots[0].link is " javascript:alert(1)", not an http, https or relative link'],
    [{ width: 320, height: 240, spots: [spot({ places: [1, 2] })] },
      'hotspots.spots[0].places is a list, not x, y and 1 or 0 for each view'],
    [{ width: 320, height: 240, spots: [spot({ places: [1, 2, NaN] })] },
      'hotspots.spots[0].places is a list, not x, y and 1 or 0 for each view'],
  ];
  for (const [hotspots, message] of cases) {
    assert.throws(() => check_hotspots(hotspots), (error) => error.message === message, message);
  }
});
