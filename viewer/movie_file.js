// Reads a QuickTime movie file held in memory: the atom tree, the first enabled video track's
// sample table and the movie's user data items. Every size, count and offset is checked against
// the bytes that are really there; a fault throws a movie_error naming the offset.
'use strict';
(function (gyrolume) {
  const max_depth = 8;
  // More samples than any object movie holds; a table claiming more is refused before use.
  const max_samples = 1 << 22;
  // Containers the reader descends into; every other atom is kept whole as bytes.
  const containers = new Set(['moov', 'trak', 'mdia', 'minf', 'stbl', 'udta']);

  class movie_error extends Error {
    constructor(offset, reason) {
      super(`offset ${offset}: ${reason}`);
      this.name = 'movie_error';
      this.offset = offset;
      this.reason = reason;
    }
  }

  function four_cc(bytes, at) {
    return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
  }

  // A view of bytes [start, end) that refuses every read past end.
  class bounded_reader {
    constructor(bytes, start, end, what) {
      this.bytes = bytes;
      this.data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      this.start = start;
      this.end = end;
      this.at = start;
      this.what = what;
    }
    left() { return this.end - this.at; }
    need(count) {
      if (count > this.left()) {
        throw new movie_error(this.at, `'${this.what}' ends after ${this.left()} more bytes, ${count} needed`);
      }
    }
    skip(count) { this.need(count); this.at += count; }
    u8() { this.need(1); return this.bytes[this.at++]; }
    u16() { this.need(2); const v = this.data.getUint16(this.at); this.at += 2; return v; }
    i16() { this.need(2); const v = this.data.getInt16(this.at); this.at += 2; return v; }
    u32() { this.need(4); const v = this.data.getUint32(this.at); this.at += 4; return v; }
    i32() { this.need(4); const v = this.data.getInt32(this.at); this.at += 4; return v; }
    f32() { this.need(4); const v = this.data.getFloat32(this.at); this.at += 4; return v; }
    u64() {
      const high = this.u32();
      const low = this.u32();
      if (high >= 0x200000) throw new movie_error(this.at - 8, 'a 64-bit value beyond 2^53');
      return high * 0x100000000 + low;
    }
    code() { this.need(4); const v = four_cc(this.bytes, this.at); this.at += 4; return v; }
    // Counts a table of `count` entries of `entry_size` bytes against what is left.
    table(count, entry_size) {
      if (count > max_samples || count * entry_size > this.left()) {
        throw new movie_error(this.at, `'${this.what}' claims ${count} entries of ${entry_size} bytes, ` +
          `but only ${this.left()} bytes follow`);
      }
    }
  }

  // The atoms that fill [start, end): each one's header checked against what its parent has left.
  function read_atoms(bytes, start, end, top_level) {
    const atoms = [];
    let at = start;
    while (at < end) {
      const left = end - at;
      if (left < 8) {
        // Writers may close a user data list with a 32-bit zero.
        if (!top_level && bytes.subarray(at, end).every((b) => b === 0)) break;
        throw new movie_error(at, `${left} stray bytes where an atom header of 8 was expected`);
      }
      const header = new bounded_reader(bytes, at, end, 'atom header');
      let size = header.u32();
      const type = header.code();
      if (size === 1) {
        if (left < 16) throw new movie_error(at, `atom '${type}' has a 64-bit size but only ${left} bytes are left`);
        size = header.u64();
        if (size < 16) throw new movie_error(at, `atom '${type}' has a 64-bit size of ${size}, below 16`);
      } else if (size === 0) {
        if (!top_level) throw new movie_error(at, `atom '${type}' inside another atom has size 0`);
        size = left;
      } else if (size < 8) {
        throw new movie_error(at, `atom '${type}' has a size of ${size}, below 8`);
      }
      if (size > left) {
        throw new movie_error(at, top_level
          ? `the file ends inside atom '${type}' (${size} bytes, ${left} left): the movie is truncated`
          : `atom '${type}' of ${size} bytes runs past its parent, which has ${left} bytes left`);
      }
      atoms.push({ type, start: at, body: header.at, end: at + size });
      at += size;
    }
    return atoms;
  }

  // The tree below the known containers, depth-limited.
  function read_tree(bytes, start, end, depth, top_level) {
    if (depth > max_depth) throw new movie_error(start, `atoms nested deeper than ${max_depth} levels`);
    const atoms = read_atoms(bytes, start, end, top_level);
    for (const atom of atoms) {
      if (containers.has(atom.type)) atom.children = read_tree(bytes, atom.body, atom.end, depth + 1, false);
    }
    return atoms;
  }

  function child(atom, type) {
    return (atom.children || []).find((c) => c.type === type);
  }

  function reader_of(bytes, atom) {
    return new bounded_reader(bytes, atom.body, atom.end, atom.type);
  }

  function require_child(atom, type) {
    const found = child(atom, type);
    if (!found) throw new movie_error(atom.start, `'${atom.type}' has no '${type}' atom`);
    return found;
  }

  function read_track_enabled(bytes, tkhd) {
    const r = reader_of(bytes, tkhd);
    r.skip(1);
    const flags = (r.u8() << 16) | (r.u8() << 8) | r.u8();
    return (flags & 1) !== 0;
  }

  function read_handler_type(bytes, hdlr) {
    const r = reader_of(bytes, hdlr);
    r.skip(8); // version, flags, component type
    return r.code();
  }

  function read_media_time_scale(bytes, mdhd) {
    const r = reader_of(bytes, mdhd);
    const version = r.u8();
    r.skip(3 + (version === 1 ? 16 : 8));
    return r.u32();
  }

  function read_sample_description(bytes, stsd) {
    const r = reader_of(bytes, stsd);
    r.skip(4);
    const count = r.u32();
    if (count < 1) throw new movie_error(stsd.start, "'stsd' holds no sample description");
    const size = r.u32();
    if (size < 16 || size > r.left() + 4) {
      throw new movie_error(r.at - 4, `sample description of ${size} bytes in 'stsd' with ${r.left() + 4} left`);
    }
    const entry = new bounded_reader(bytes, r.at, r.at - 4 + size, 'sample description');
    const codec = entry.code();
    let width = 0;
    let height = 0;
    if (entry.left() >= 8 + 16 + 4) {
      entry.skip(8 + 16); // reserved, data reference index; version, revision, vendor, qualities
      width = entry.u16();
      height = entry.u16();
    }
    return { codec, width, height };
  }

  // Each sample's place in the file, from the chunk offsets, the sample-to-chunk runs and the sizes.
  function read_samples(bytes, stbl) {
    const stsz = reader_of(bytes, require_child(stbl, 'stsz'));
    stsz.skip(4);
    const constant_size = stsz.u32();
    const count = stsz.u32();
    if (count > max_samples) throw new movie_error(stsz.at - 4, `'stsz' claims ${count} samples, more than ${max_samples}`);
    const sizes = new Array(count);
    if (constant_size === 0) {
      stsz.table(count, 4);
      for (let i = 0; i < count; i++) sizes[i] = stsz.u32();
    } else {
      sizes.fill(constant_size);
    }

    const offsets_atom = child(stbl, 'stco') || child(stbl, 'co64');
    if (!offsets_atom) throw new movie_error(stbl.start, "'stbl' has neither 'stco' nor 'co64'");
    const wide = offsets_atom.type === 'co64';
    const stco = reader_of(bytes, offsets_atom);
    stco.skip(4);
    const chunk_count = stco.u32();
    stco.table(chunk_count, wide ? 8 : 4);
    const chunk_offsets = new Array(chunk_count);
    for (let i = 0; i < chunk_count; i++) chunk_offsets[i] = wide ? stco.u64() : stco.u32();

    const stsc = reader_of(bytes, require_child(stbl, 'stsc'));
    stsc.skip(4);
    const run_count = stsc.u32();
    stsc.table(run_count, 12);
    const runs = [];
    for (let i = 0; i < run_count; i++) {
      const at = stsc.at;
      const first_chunk = stsc.u32();
      const samples_per_chunk = stsc.u32();
      stsc.skip(4);
      const previous = runs.length ? runs[runs.length - 1].first_chunk : 0;
      if (first_chunk <= previous || samples_per_chunk === 0) {
        throw new movie_error(at, `'stsc' run ${i} (first chunk ${first_chunk}, ${samples_per_chunk} samples a chunk) ` +
          'is out of order or empty');
      }
      runs.push({ first_chunk, samples_per_chunk });
    }

    const samples = new Array(count);
    let sample = 0;
    for (let r = 0; r < runs.length && sample < count; r++) {
      const last_chunk = r + 1 < runs.length ? runs[r + 1].first_chunk - 1 : chunk_count;
      for (let chunk = runs[r].first_chunk; chunk <= Math.min(last_chunk, chunk_count) && sample < count; chunk++) {
        let offset = chunk_offsets[chunk - 1];
        for (let k = 0; k < runs[r].samples_per_chunk && sample < count; k++, sample++) {
          const size = sizes[sample];
          if (offset + size > bytes.length) {
            throw new movie_error(offset, `sample ${sample} (${size} bytes) lies past the end of the file ` +
              `(${bytes.length} bytes): the movie is truncated`);
          }
          samples[sample] = { offset, size };
          offset += size;
        }
      }
    }
    if (sample < count) {
      throw new movie_error(stbl.start, `the chunks hold ${sample} of the ${count} samples that 'stsz' lists`);
    }
    return samples;
  }

  // The duration of the first sample in media time units, 0 when the table has none.
  function read_first_duration(bytes, stbl) {
    const stts = child(stbl, 'stts');
    if (!stts) return 0;
    const r = reader_of(bytes, stts);
    r.skip(4);
    if (r.u32() === 0) return 0;
    r.skip(4);
    return r.u32();
  }

  function read_track(bytes, trak) {
    const enabled = read_track_enabled(bytes, require_child(trak, 'tkhd'));
    const mdia = require_child(trak, 'mdia');
    const handler = read_handler_type(bytes, require_child(mdia, 'hdlr'));
    const time_scale = read_media_time_scale(bytes, require_child(mdia, 'mdhd'));
    return { enabled, handler, time_scale, atom: trak, mdia };
  }

  function sample_table_of(bytes, track) {
    const stbl = require_child(require_child(track.mdia, 'minf'), 'stbl');
    return {
      description: read_sample_description(bytes, require_child(stbl, 'stsd')),
      samples: read_samples(bytes, stbl),
      first_duration: read_first_duration(bytes, stbl),
    };
  }

  // The movie in `bytes`: its tracks, its first enabled video track with samples, its user data.
  function read_movie(bytes) {
    const top = read_tree(bytes, 0, bytes.length, 0, true);
    const moov = top.find((a) => a.type === 'moov');
    if (!moov) {
      throw new movie_error(0, "no movie atom ('moov'): this is not a QuickTime movie, or it is incomplete");
    }
    const mvhd = reader_of(bytes, require_child(moov, 'mvhd'));
    const version = mvhd.u8();
    mvhd.skip(3 + (version === 1 ? 16 : 8));
    const time_scale = mvhd.u32();

    const tracks = moov.children.filter((a) => a.type === 'trak').map((t) => read_track(bytes, t));
    const videos = tracks.filter((t) => t.handler === 'vide');
    if (videos.length === 0) throw new movie_error(moov.start, 'the movie has no video track');
    const video = videos.find((t) => t.enabled);
    if (!video) throw new movie_error(moov.start, 'the movie has no enabled video track');
    const table = sample_table_of(bytes, video);

    const user_data = new Map();
    const udta = child(moov, 'udta');
    for (const item of (udta && udta.children) || []) {
      if (!user_data.has(item.type)) user_data.set(item.type, { start: item.start, bytes: bytes.subarray(item.body, item.end) });
    }
    return {
      time_scale, tracks, video, user_data,
      description: table.description, samples: table.samples,
      // One frame's duration in movie time units.
      frame_duration: video.time_scale > 0 ? table.first_duration * time_scale / video.time_scale : 0,
    };
  }

  gyrolume.movie_error = movie_error;
  gyrolume.bounded_reader = bounded_reader;
  gyrolume.read_atoms = read_atoms;
  gyrolume.read_movie = read_movie;
  gyrolume.sample_table_of = sample_table_of;
  gyrolume.four_cc = four_cc;
})(globalThis.gyrolume ||= {});
