// Forges QuickTime atoms in memory, good and bad, for the player's tests.
'use strict';

function u16(v) { return [(v >> 8) & 255, v & 255]; }
function u32(v) { return [(v >>> 24) & 255, (v >>> 16) & 255, (v >>> 8) & 255, v & 255]; }
function u64(v) { return [...u32(Math.floor(v / 0x100000000)), ...u32(v >>> 0)]; }
function code(text) { return [...text].map((c) => c.charCodeAt(0)); }
function fixed(degrees) { return u32(Math.trunc(degrees * 65536) >>> 0); }

function flat(parts) {
  const out = [];
  for (const part of parts) {
    if (typeof part === 'number') out.push(part);
    else for (const b of part) out.push(b);
  }
  return out;
}

function atom(type, ...parts) {
  const body = flat(parts);
  return [...u32(body.length + 8), ...code(type), ...body];
}

function full_atom(type, ...parts) { return atom(type, u32(0), ...parts); }

function navg({ columns = 24, rows = 13, loop_size = 1, frame_duration = 60, start_pan = 0, end_pan = 360,
  end_tilt = -20, start_tilt = 90, initial_pan = 0, initial_tilt = 90 } = {}) {
  return flat([u16(1), u16(columns), u16(rows), u16(0), u16(loop_size), u16(frame_duration), u16(1), u16(0),
    fixed(180), fixed(start_pan), fixed(end_pan), fixed(end_tilt), fixed(start_tilt), fixed(initial_pan),
    fixed(initial_tilt), u32(0)]);
}

// A movie whose video track holds `sample_sizes` samples (sample i filled with byte i), laid in chunks of
// `chunk_samples` samples each (a list, one entry a chunk), with the moov after the media data.
function movie({ sample_sizes = [3, 4, 5], chunk_samples = null, co64 = false, codec = 'jpeg', enabled = true,
  handler = 'vide', user_data = [], constant_size = false } = {}) {
  const chunks = chunk_samples || sample_sizes.map(() => 1);
  const media = [];
  const chunk_offsets = [];
  let sample = 0;
  const mdat_header = 8;
  for (const count of chunks) {
    chunk_offsets.push(mdat_header + media.length);
    for (let k = 0; k < count; k++, sample++) for (let b = 0; b < sample_sizes[sample]; b++) media.push(sample & 255);
  }
  const runs = [];
  chunks.forEach((count, i) => {
    if (!runs.length || runs[runs.length - 1][1] !== count) runs.push([i + 1, count]);
  });
  const stsd_entry = flat([code(codec), u32(0), u16(0), u16(1), u16(0), u16(0), u32(0), u32(0), u32(0),
    u16(16), u16(8), u32(0x480000), u32(0x480000), u32(0), u16(1), new Array(32).fill(0), u16(24), u16(0xffff)]);
  const stbl = atom('stbl',
    full_atom('stsd', u32(1), u32(stsd_entry.length + 4), stsd_entry),
    full_atom('stts', u32(1), u32(sample_sizes.length), u32(60)),
    full_atom('stsc', u32(runs.length), ...runs.map(([first, count]) => [...u32(first), ...u32(count), ...u32(1)])),
    constant_size
      ? full_atom('stsz', u32(sample_sizes[0]), u32(sample_sizes.length))
      : full_atom('stsz', u32(0), u32(sample_sizes.length), ...sample_sizes.map(u32)),
    co64 ? full_atom('co64', u32(chunk_offsets.length), ...chunk_offsets.map(u64))
      : full_atom('stco', u32(chunk_offsets.length), ...chunk_offsets.map(u32)));
  const tkhd = atom('tkhd', u32(enabled ? 15 : 14), u32(0), u32(0), u32(1), u32(0), u32(180),
    new Array(8).fill(0), u16(0), u16(0), u16(0), u16(0), new Array(36).fill(0), u32(16 << 16), u32(8 << 16));
  const trak = atom('trak', tkhd, atom('mdia',
    full_atom('mdhd', u32(0), u32(0), u32(600), u32(180), u16(0), u16(0)),
    full_atom('hdlr', code('mhlr'), code(handler), u32(0), u32(0), u32(0), 0),
    atom('minf', stbl)));
  const mvhd = full_atom('mvhd', u32(0), u32(0), u32(600), u32(180), new Array(80).fill(0), u32(2));
  const udta = user_data.length ? [atom('udta', ...user_data)] : [];
  return new Uint8Array([...atom('mdat', media), ...atom('moov', mvhd, trak, ...udta)]);
}

module.exports = { u16, u32, u64, code, fixed, atom, full_atom, navg, movie, flat };
