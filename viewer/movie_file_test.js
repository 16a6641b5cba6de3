'use strict';
const test = require('node:test');
const assert = require('node:assert');
require('./movie_file.js');
require('./object_record.js');
const { read_movie, read_object_grid, movie_error } = globalThis.gyrolume;
const b = require('../tests/support/movie_test_builder.js');

function samples_of(bytes) {
  return read_movie(bytes).samples.map((s) => [s.offset, s.size, bytes[s.offset]]);
}

test('stsc runs place several samples in a chunk, one after another', () => {
  const bytes = b.movie({ sample_sizes: [3, 4, 5, 6, 7], chunk_samples: [2, 2, 1] });
  assert.deepStrictEqual(samples_of(bytes), [[8, 3, 0], [11, 4, 1], [15, 5, 2], [20, 6, 3], [26, 7, 4]]);
});

test('co64 offsets and a constant sample size read as stco and per-sample sizes do', () => {
  const bytes = b.movie({ sample_sizes: [4, 4, 4], chunk_samples: [1, 2], co64: true, constant_size: true });
  assert.deepStrictEqual(samples_of(bytes), [[8, 4, 0], [12, 4, 1], [16, 4, 2]]);
});

test('the first enabled video track is the one read', () => {
  // A disabled 'png ' track before an enabled 'jpeg' one, both over the same media data.
  const enabled = b.movie({ codec: 'jpeg' });
  const disabled = b.movie({ codec: 'png ', enabled: false });
  const trak_of = (bytes) => {
    const at = Buffer.from(bytes).toString('latin1').indexOf('trak') - 4;
    return bytes.subarray(at, at + Buffer.from(bytes).readUInt32BE(at));
  };
  const moov = Buffer.from(enabled).toString('latin1').indexOf('moov') - 4;
  const mvhd_end = moov + 8 + Buffer.from(enabled).readUInt32BE(moov + 8);
  const both = Buffer.concat([enabled.subarray(0, mvhd_end), trak_of(disabled), enabled.subarray(mvhd_end)]);
  both.writeUInt32BE(both.length - moov, moov);
  const movie = read_movie(new Uint8Array(both));
  assert.deepStrictEqual(movie.tracks.map((t) => t.enabled), [false, true]);
  assert.strictEqual(movie.description.codec, 'jpeg');
  assert.strictEqual(movie.description.width, 16);
  assert.strictEqual(movie.frame_duration, 60);
});

test('the QuickTime VR 1.0 record is read field by field', () => {
  const bytes = b.movie({ user_data: [b.atom('NAVG', b.navg({ initial_pan: 15, initial_tilt: 80.833336 })),
    b.atom('ctyp', b.code('stna'))] });
  const grid = read_object_grid(bytes, read_movie(bytes));
  assert.deepStrictEqual(
    [grid.columns, grid.rows, grid.loop_size, grid.frame_duration, grid.start_pan, grid.end_pan, grid.start_tilt,
      grid.end_tilt, grid.initial_pan, grid.controller],
    [24, 13, 1, 60, 0, 360, 90, -20, 15, 'stna']);
  // 16.16 fixed point: 80.833336 is stored as 00 50 D5 55.
  assert.strictEqual(grid.initial_tilt, 0x0050d555 / 65536);
});

test('a movie without a record has no object grid', () => {
  const bytes = b.movie();
  assert.strictEqual(read_object_grid(bytes, read_movie(bytes)), null);
});

// Each bad movie and the fault the reader reports, exactly, with its offset.
function offset_of(bytes, type) {
  return Buffer.from(bytes).toString('latin1').indexOf(type) - 4;
}
function patch(bytes, type, offset, values) {
  const copy = new Uint8Array(bytes);
  copy.set(values, offset_of(bytes, type) + offset);
  return copy;
}
const good = b.movie();
const at = (type) => offset_of(good, type);
const two_chunks = b.movie({ sample_sizes: [3, 4, 5], chunk_samples: [2, 1] });
const short_record = b.movie({ user_data: [b.atom('NAVG', b.u32(1))] });
const no_columns = b.movie({ user_data: [b.atom('NAVG', b.navg({ columns: 0 }))] });
const bad_movies = [
  ['an empty file', new Uint8Array(0), "offset 0: no movie atom ('moov'): this is not a QuickTime movie, or it is incomplete"],
  ['a truncated movie atom', good.subarray(0, good.length - 10),
    `offset ${at('moov')}: the file ends inside atom 'moov' (${good.length - at('moov')} bytes, ` +
    `${good.length - 10 - at('moov')} left): the movie is truncated`],
  ['stray bytes at the end', new Uint8Array([...good, 1, 2, 3]),
    `offset ${good.length}: 3 stray bytes where an atom header of 8 was expected`],
  ['an atom size below 8', patch(good, 'tkhd', 0, b.u32(4)), `offset ${at('tkhd')}: atom 'tkhd' has a size of 4, below 8`],
  ['a 64-bit size below 16', new Uint8Array([...b.u32(1), ...b.code('mdat'), ...b.u64(12), ...good]),
    "offset 0: atom 'mdat' has a 64-bit size of 12, below 16"],
  ['a child past its parent', patch(good, 'mdia', 0, b.u32(4000)),
    `offset ${at('mdia')}: atom 'mdia' of 4000 bytes runs past its parent, which has ${good.length - at('mdia')} bytes left`], // trak and moov end with the file
  ['size 0 below the top', patch(good, 'mvhd', 0, b.u32(0)), `offset ${at('mvhd')}: atom 'mvhd' inside another atom has size 0`],
  ['a sample count beyond the table', patch(good, 'stsz', 16, b.u32(1000)),
    `offset ${at('stsz') + 20}: 'stsz' claims 1000 entries of 4 bytes, but only 12 bytes follow`],
  ['a huge sample count', patch(good, 'stsz', 16, b.u32(0xffffffff)),
    `offset ${at('stsz') + 16}: 'stsz' claims 4294967295 samples, more than 4194304`],
  ['a chunk count beyond the table', patch(good, 'stco', 12, b.u32(0x40000000)),
    `offset ${at('stco') + 16}: 'stco' claims 1073741824 entries of 4 bytes, but only 12 bytes follow`],
  ['stsc runs out of order', patch(two_chunks, 'stsc', 28, b.u32(1)),
    `offset ${offset_of(two_chunks, 'stsc') + 28}: 'stsc' run 1 (first chunk 1, 1 samples a chunk) is out of order or empty`],
  ['a chunk of no samples', patch(good, 'stsc', 20, b.u32(0)),
    `offset ${at('stsc') + 16}: 'stsc' run 0 (first chunk 1, 0 samples a chunk) is out of order or empty`],
  ['a sample past the end of the file', patch(good, 'stco', 16, b.u32(100000)),
    `offset 100000: sample 0 (3 bytes) lies past the end of the file (${good.length} bytes): the movie is truncated`],
  ['too few chunks for the samples', patch(good, 'stco', 12, b.u32(2)),
    `offset ${at('stbl')}: the chunks hold 2 of the 3 samples that 'stsz' lists`],
  ['no video track', b.movie({ handler: 'soun' }), `offset ${at('moov')}: the movie has no video track`],
  ['no enabled video track', b.movie({ enabled: false }), `offset ${at('moov')}: the movie has no enabled video track`],
  ['a short record', short_record, `offset ${offset_of(short_record, 'NAVG')}: the object-movie record ('NAVG') has 4 bytes, 48 needed`],
  ['a record of no columns', no_columns,
    `offset ${offset_of(no_columns, 'NAVG')}: the object-movie record ('NAVG') names a grid of 13 rows by 0 columns`],
];

for (const [name, bytes, expected] of bad_movies) {
  test(`refuses ${name}`, () => {
    assert.throws(() => { const m = read_movie(bytes); read_object_grid(bytes, m); },
      (error) => error instanceof movie_error && error.message === expected);
  });
}

test('atoms nested past the depth limit are refused, not followed', () => {
  let nested = b.atom('udta');
  for (let i = 0; i < 12; i++) nested = b.atom('moov', nested);
  assert.throws(() => read_movie(new Uint8Array(nested)), /nested deeper than 8 levels/);
});

test('every truncation of a good movie is refused with a movie_error, never a crash', () => {
  const bytes = b.movie({ user_data: [b.atom('NAVG', b.navg()), b.atom('ctyp', b.code('stna'))] });
  for (let length = 0; length < bytes.length; length++) {
    const cut = bytes.subarray(0, length);
    assert.throws(() => read_object_grid(cut, read_movie(cut)), movie_error, `cut at ${length}`);
  }
});

test('damaged bytes anywhere give a movie or a movie_error, never another exception', () => {
  const bytes = b.movie({ sample_sizes: [3, 4, 5, 6], chunk_samples: [2, 1, 1],
    user_data: [b.atom('NAVG', b.navg({ columns: 2, rows: 2 })), b.atom('ctyp', b.code('stna'))] });
  let seed = 12345;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  for (let round = 0; round < 3000; round++) {
    const copy = new Uint8Array(bytes);
    for (let flips = 1 + random(3); flips > 0; flips--) copy[random(copy.length)] = random(4) === 0 ? 0xff : random(256);
    try {
      read_object_grid(copy, read_movie(copy));
    } catch (error) {
      assert.ok(error instanceof movie_error, `round ${round}: ${error.stack}`);
    }
  }
});
