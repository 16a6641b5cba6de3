// The object-movie description of a movie: the QuickTime VR 1.0 record ('NAVG' in the movie's user
// data, with the controller type 'ctyp'), or, as libquicktime writes it, the QuickTime VR 2 object
// sample ('obji' inside the first sample of the 'obje' track). Both become one object_grid.
'use strict';
(function (gyrolume) {
  const { movie_error, bounded_reader, sample_table_of } = gyrolume;
  const navg_size = 48;
  const max_atom_depth = 8;

  function fixed_16_16(r) {
    return r.i32() / 65536;
  }

  function check_grid(grid, at, what) {
    if (grid.columns < 1 || grid.rows < 1) {
      throw new movie_error(at, `the ${what} names a grid of ${grid.rows} rows by ${grid.columns} columns`);
    }
    if (grid.loop_size < 1) throw new movie_error(at, `the ${what} names a loop of ${grid.loop_size} frames a view`);
    return grid;
  }

  // QuickTime VR 1.0: 48 big-endian bytes; angles are signed 16.16 degrees, the end tilt before the start tilt.
  function read_navg(item) {
    const what = "object-movie record ('NAVG')";
    if (item.bytes.length < navg_size) {
      throw new movie_error(item.start, `the ${what} has ${item.bytes.length} bytes, ${navg_size} needed`);
    }
    const r = new bounded_reader(item.bytes, 0, navg_size, 'NAVG');
    const version = r.i16();
    const columns = r.i16();
    const rows = r.i16();
    r.skip(2);
    const loop_size = r.i16();
    const frame_duration = r.i16();
    const movie_type = r.i16();
    r.skip(2);
    const field_of_view = fixed_16_16(r);
    const start_pan = fixed_16_16(r);
    const end_pan = fixed_16_16(r);
    const end_tilt = fixed_16_16(r);
    const start_tilt = fixed_16_16(r);
    const initial_pan = fixed_16_16(r);
    const initial_tilt = fixed_16_16(r);
    return check_grid({
      kind: 'QuickTime VR 1.0 object movie', version, columns, rows, loop_size, frame_duration, movie_type,
      field_of_view, start_pan, end_pan, start_tilt, end_tilt, initial_pan, initial_tilt,
    }, item.start, what);
  }

  // A QuickTime atom container: a 12-byte header, then atoms of 20-byte headers that nest.
  function find_qt_atom(bytes, start, end, type, depth) {
    if (depth > max_atom_depth) throw new movie_error(start, `atom container nested deeper than ${max_atom_depth}`);
    let at = start;
    while (end - at >= 20) {
      const r = new bounded_reader(bytes, at, end, 'atom container');
      const size = r.u32();
      const found = r.code();
      r.skip(6);
      const child_count = r.u16();
      if (size < 20 || size > end - at) {
        throw new movie_error(at, `atom '${found}' of ${size} bytes in an atom container with ${end - at} left`);
      }
      if (found === type) return { body: at + 20, end: at + size };
      if (child_count > 0) {
        const inner = find_qt_atom(bytes, at + 20, at + size, type, depth + 1);
        if (inner) return inner;
      }
      at += size;
    }
    return null;
  }

  function read_obji(bytes, movie) {
    const track = movie.tracks.find((t) => t.handler === 'obje');
    if (!track) return null;
    const { samples } = sample_table_of(bytes, track);
    if (samples.length === 0) throw new movie_error(track.atom.start, "the object track ('obje') has no sample");
    const sample = samples[0];
    const what = "object sample ('obji')";
    const atom = find_qt_atom(bytes, sample.offset + 12, sample.offset + sample.size, 'obji', 0);
    if (!atom) throw new movie_error(sample.offset, `the object track's sample holds no ${what}`);
    const r = new bounded_reader(bytes, atom.body, atom.end, 'obji');
    const version = r.u16();
    r.skip(2);
    const movie_type = r.u16();
    r.skip(6);
    const view_duration = r.u32();
    const columns = r.u32();
    const rows = r.u32();
    r.skip(4);
    const min_pan = r.f32();
    const max_pan = r.f32();
    const default_pan = r.f32();
    const min_tilt = r.f32();
    const max_tilt = r.f32();
    const default_tilt = r.f32();
    r.skip(4);
    const field_of_view = r.f32();
    if (columns > 0x7fff || rows > 0x7fff) {
      throw new movie_error(atom.body, `the ${what} names a grid of ${rows} rows by ${columns} columns, more than 32767 a side`);
    }
    const angles = [min_pan, max_pan, default_pan, min_tilt, max_tilt, default_tilt];
    if (!angles.every(Number.isFinite)) throw new movie_error(atom.body, `the ${what} holds an angle that is not a number`);
    // The view duration counts movie time; the image track's first sample gives the frame's.
    const loop_size = movie.frame_duration > 0 ? Math.max(1, Math.round(view_duration / movie.frame_duration)) : 1;
    return check_grid({
      kind: 'QuickTime VR 2 object movie', version, columns, rows,
      loop_size, frame_duration: movie.frame_duration, movie_type, field_of_view,
      start_pan: min_pan, end_pan: max_pan, start_tilt: max_tilt, end_tilt: min_tilt,
      initial_pan: default_pan, initial_tilt: default_tilt,
    }, atom.body, what);
  }

  // The movie's object grid, or null for a linear movie.
  function read_object_grid(bytes, movie) {
    const navg = movie.user_data.get('NAVG');
    const ctyp = movie.user_data.get('ctyp');
    const controller = ctyp && ctyp.bytes.length >= 4 ? gyrolume.four_cc(ctyp.bytes, 0) : null;
    const grid = navg ? read_navg(navg) : read_obji(bytes, movie);
    if (grid) grid.controller = controller;
    return grid;
  }

  gyrolume.read_navg = read_navg;
  gyrolume.read_object_grid = read_object_grid;
})(globalThis.gyrolume ||= {});
