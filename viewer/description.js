// Checks descriptions, attributes and arguments: what cannot stand is refused naming its field,
// what can be mended is, said once in the console.
'use strict';
(function (gyrolume) {
  const max_side = 32767;  // the record's rows, columns and loop size are 16-bit
  const max_frame_side = 65535;

  class description_error extends Error {}

  const say = (text) => console.warn(`gyrolume-player: ${text}`);

  // A value as messages show it: short, never the page's markup.
  function shown(value) {
    const text = typeof value === 'string' ? JSON.stringify(value)
      : typeof value === 'object' && value ? (Array.isArray(value) ? 'a list' : 'an object') : String(value);
    return text.length > 40 ? `${text.slice(0, 37)}...` : text;
  }

  function refuse(field, value, wanted) {
    throw new description_error(`${field} is ${shown(value)}, not ${wanted}`);
  }

  function whole(value, field, min, max) {
    if (!Number.isInteger(value) || value < min || value > max) refuse(field, value, `a whole number from ${min} to ${max}`);
    return value;
  }

  // `value` if `ok`, else `fallback` (`used` in words), said unless none was given.
  function or_else(value, ok, fallback, field, wanted, used = shown(fallback)) {
    if (value === undefined) return fallback;
    if (ok(value)) return value;
    say(`${field} is ${shown(value)}, not ${wanted}; using ${used}`);
    return fallback;
  }

  const is_string = (value) => typeof value === 'string';
  const is_boolean = (value) => typeof value === 'boolean';
  const is_object = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

  // A web folder's frame sizes, ascending by width; none: the frames as they are.
  function check_sizes(sizes) {
    if (sizes === undefined) return null;
    if (!Array.isArray(sizes) || sizes.length === 0) refuse('sizes', sizes, 'a list of frame sizes');
    return sizes.map((size, i) => {
      if (!is_object(size)) refuse(`sizes[${i}]`, size, 'a frame size');
      const checked = {
        width: whole(size.width, `sizes[${i}].width`, 1, max_frame_side),
        height: whole(size.height, `sizes[${i}].height`, 1, max_frame_side),
        zoom: or_else(size.zoom, is_boolean, false, `sizes[${i}].zoom`, 'true or false'),
      };
      if (i > 0 && checked.width < sizes[i - 1].width) {
        refuse(`sizes[${i}].width`, size.width, `at least the width before it (${sizes[i - 1].width})`);
      }
      return checked;
    });
  }

  function check_frames(frames, sizes) {
    if (!Array.isArray(frames)) refuse('frames', frames, 'a list of frames');
    return frames.map((frame, i) => {
      const field = `frames[${i}]`;
      if (!is_object(frame)) refuse(field, frame, 'a frame');
      if (!is_string(frame.type)) refuse(`${field}.type`, frame.type, 'a picture type');
      const { type, file, files } = frame;
      if (file !== undefined && !(is_string(file) && file)) refuse(`${field}.file`, file, 'a file name');
      if (files === undefined || !sizes) return { type, file };
      if (!Array.isArray(files) || files.length !== sizes.length || !files.every((f) => is_string(f) && f)) {
        refuse(`${field}.files`, files, `a list of ${sizes.length} file names, one for each size`);
      }
      return { type, file, files: files.slice() };
    });
  }

  // A node's grid, opening where the page builder said, else at the initial angles.
  function check_grid(grid, field) {
    if (!is_object(grid)) refuse(field, grid, 'an object grid');
    const checked = {
      kind: is_string(grid.kind) ? grid.kind : 'object movie',
      columns: whole(grid.columns, `${field}.columns`, 1, max_side),
      rows: whole(grid.rows, `${field}.rows`, 1, max_side),
      loop_size: grid.loop_size === undefined ? 1 : whole(grid.loop_size, `${field}.loop_size`, 1, max_side),
    };
    for (const angle of ['start_pan', 'end_pan', 'start_tilt', 'end_tilt', 'initial_pan', 'initial_tilt']) {
      checked[angle] = grid[angle] === undefined ? 0 : grid[angle];
      if (!Number.isFinite(checked[angle])) refuse(`${field}.${angle}`, grid[angle], 'a number');
    }
    if (grid.wraps !== undefined) checked.wraps = or_else(grid.wraps, is_boolean, gyrolume.pan_wraps(checked), `${field}.wraps`, 'true or false');
    const computed = gyrolume.initial_view(checked);
    const opens_at = grid.opens_at;
    if (opens_at === undefined) {
      checked.opens_at = computed;
    } else if (!is_object(opens_at) || !Number.isInteger(opens_at.row) || !Number.isInteger(opens_at.column)) {
      say(`${field}.opens_at is ${shown(opens_at)}, not a row and a column; using row ${computed.row}, column ${computed.column}`);
      checked.opens_at = computed;
    } else {
      const row = Math.min(Math.max(opens_at.row, 0), checked.rows - 1);
      const column = Math.min(Math.max(opens_at.column, 0), checked.columns - 1);
      if (row !== opens_at.row || column !== opens_at.column) {
        say(`${field}.opens_at (row ${opens_at.row}, column ${opens_at.column}) is outside the grid of ` +
          `${checked.rows} \u00d7 ${checked.columns}; using row ${row}, column ${column}`);
      }
      checked.opens_at = { row, column };
    }
    return checked;
  }

  function check_node(node, i, frame_total) {
    const field = `nodes[${i}]`;
    if (!is_object(node)) refuse(field, node, 'a node');
    const checked = {
      name: or_else(node.name, is_string, '', `${field}.name`, 'a name'),
      panorama: or_else(node.panorama, is_boolean, false, `${field}.panorama`, 'true or false'),
      grid: node.grid === null || node.grid === undefined ? null : check_grid(node.grid, `${field}.grid`),
      first_frame: whole(node.first_frame === undefined ? 0 : node.first_frame, `${field}.first_frame`, 0, frame_total),
      frame_count: 0,
      frame_seconds: or_else(node.frame_seconds, (v) => Number.isFinite(v) && v >= 0, 0,
        `${field}.frame_seconds`, 'a number of seconds'),
    };
    checked.frame_count = whole(node.frame_count, `${field}.frame_count`, 0, frame_total - checked.first_frame);
    return checked;
  }

  // Every number checked; throws a description_error naming a field that cannot stand.
  function check_description(description) {
    if (!is_object(description)) refuse('the description', description, 'an object');
    const sizes = check_sizes(description.sizes);
    const frames = check_frames(description.frames, sizes);
    const { nodes } = description;
    if (!Array.isArray(nodes) || nodes.length === 0) refuse('nodes', nodes, 'a list of one node or more');
    const checked = {
      nodes: nodes.map((node, i) => check_node(node, i, frames.length)),
      frames,
      sizes,
      initial_node: 0,
      cache_bytes: or_else(description.cache_bytes, (v) => Number.isSafeInteger(v) && v >= 0, undefined, 'cache_bytes',
        'a number of bytes', 'the default'),
    };
    const initial = description.initial_node;
    if (initial !== undefined) {
      if (Number.isInteger(initial) && initial >= 0 && initial < nodes.length) checked.initial_node = initial;
      else say(`initial_node is ${shown(initial)}, not one of the ${nodes.length} nodes (0 to ${nodes.length - 1}); using 0`);
    }
    return checked;
  }

  // A number or numeric text as a number; else null.
  function number_of(value) {
    const number = typeof value === 'number' || (typeof value === 'string' && value.trim()) ? Number(value) : NaN;
    return Number.isFinite(number) ? number : null;
  }

  // `value` within [min, max], said when it was not; null (said) when no number.
  function within(value, min, max, field, unit = '') {
    const number = number_of(value);
    if (number === null) {
      say(`${field} is ${shown(value)}, not a number; ignored`);
      return null;
    }
    const kept = Math.min(Math.max(number, min), max);
    if (kept !== number) say(`${field} is ${number}${unit}, outside ${min} to ${max}${unit}; using ${kept}${unit}`);
    return kept;
  }

  Object.assign(gyrolume, { description_error, check_description, number_of, within, say, shown });
})(globalThis.gyrolume ||= {});
