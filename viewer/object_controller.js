// How an object movie turns: the grid of views, the angles of each, and the steps a drag, a key
// or the auto-spin makes. Pan wraps around when the record's pan range is a full turn, whose last
// column does not repeat the first; otherwise it stops at the ends. Tilt never wraps.
'use strict';
(function (gyrolume) {
  // The rule the page builder applies (qtvr/object_view.cpp); the table qtvr/object_view_cases.json
  // holds both to it. Used only where the movie is read here: a page carries its own answer.
  function pan_wraps(grid) {
    return grid.columns > 1 && Math.abs(grid.end_pan - grid.start_pan) === 360;
  }

  function pan_step(grid, wraps = pan_wraps(grid)) {
    if (grid.columns <= 1) return 0;
    return (grid.end_pan - grid.start_pan) / (wraps ? grid.columns : grid.columns - 1);
  }

  function tilt_step(grid) {
    return grid.rows <= 1 ? 0 : (grid.start_tilt - grid.end_tilt) / (grid.rows - 1);
  }

  function nearest_step(offset, step) {
    if (step === 0) return 0;
    const steps = Math.floor(offset / step + 0.5);
    return Number.isFinite(steps) ? steps : 0;
  }

  function within(index, count, wraps) {
    if (wraps) return ((index % count) + count) % count;
    return Math.min(Math.max(index, 0), count - 1);
  }

  // The view nearest the initial pan and tilt (halves round up); null for a grid without views.
  function initial_view(grid) {
    if (grid.columns <= 0 || grid.rows <= 0) return null;
    return {
      row: within(nearest_step(grid.start_tilt - grid.initial_tilt, tilt_step(grid)), grid.rows, false),
      column: within(nearest_step(grid.initial_pan - grid.start_pan, pan_step(grid)), grid.columns, pan_wraps(grid)),
    };
  }

  class object_controller {
    // grid: columns, rows, start/end pan, start/end tilt (row 0 at the start tilt), initial pan/tilt;
    // a page's grid also says whether it wraps and where it opens, as the page builder decided.
    constructor(grid) {
      this.grid = grid;
      this.wraps = typeof grid.wraps === 'boolean' ? grid.wraps : pan_wraps(grid);
      const initial = grid.opens_at || initial_view(grid) || { row: 0, column: 0 };
      this.column = this.fit_column(initial.column);
      this.row = this.fit_row(initial.row);
    }

    pan_step() { return pan_step(this.grid, this.wraps); }
    tilt_step() { return tilt_step(this.grid); }

    pan_of(column) { return this.grid.start_pan + this.pan_step() * column; }
    tilt_of(row) { return this.grid.start_tilt - this.tilt_step() * row; }

    fit_column(column) { return within(column, this.grid.columns, this.wraps); }
    fit_row(row) { return within(row, this.grid.rows, false); }

    // Moves by whole columns and rows from the current view.
    step(columns, rows) {
      this.column = this.fit_column(this.column + columns);
      this.row = this.fit_row(this.row + rows);
    }

    // Places the view `columns` and `rows` steps away from a starting view (a drag in progress).
    step_from(start, columns, rows) {
      this.column = this.fit_column(start.column + columns);
      this.row = this.fit_row(start.row + rows);
    }

    view_index() {
      return this.row * this.grid.columns + this.column;
    }

    // The frame that shows a view: each view holds loop_size frames, the first of which is shown.
    frame_of(column, row) {
      return (row * this.grid.columns + column) * this.grid.loop_size;
    }

    // The views to hold decoded, in order: the whole current row first, since a turn along it is the
    // commonest move and a fast one passes many columns at once, then the views nearest the current one.
    views_to_hold(limit) {
      const { columns } = this.grid;
      const max_across = this.wraps ? Math.floor(columns / 2) : columns - 1;
      const row = [];
      for (let across = 0; across <= max_across && row.length < limit; across++) {
        for (const sideways of across === 0 ? [0] : [across, -across]) {
          let column = this.column + sideways;
          if (this.wraps) column = this.fit_column(column);
          else if (column < 0 || column >= columns) continue;
          if (!row.some((v) => v.column === column)) row.push({ column, row: this.row });
        }
      }
      const rest = this.views_near(limit).filter((v) => v.row !== this.row);
      return row.concat(rest).slice(0, limit);
    }

    // The `limit` views that a turn from the current view reaches first, the current one first: a step
    // across costs 1, a step up or down 2. The work grows with `limit`, never with the grid.
    views_near(limit) {
      const { columns, rows } = this.grid;
      const max_across = this.wraps ? Math.floor(columns / 2) : columns - 1;
      const max_distance = max_across + 2 * (rows - 1);
      const views = [];
      const seen = new Set();
      for (let distance = 0; distance <= max_distance && views.length < limit; distance++) {
        const reach = Math.floor(distance / 2);
        for (let down = Math.max(-reach, -this.row); down <= Math.min(reach, rows - 1 - this.row); down++) {
          const across = distance - 2 * Math.abs(down);
          if (across > max_across) continue;
          for (const sideways of across === 0 ? [0] : [across, -across]) {
            let column = this.column + sideways;
            if (this.wraps) column = this.fit_column(column);
            else if (column < 0 || column >= columns) continue;
            const index = (this.row + down) * columns + column;
            if (!seen.has(index)) {
              seen.add(index);
              views.push({ column, row: this.row + down });
            }
          }
        }
      }
      return views.slice(0, limit);
    }
  }

  // A drag across the image's whole width passes every column once, across its height every row.
  function drag_steps(dx, dy, width, height, grid) {
    const column_pixels = Math.max(width / grid.columns, 2);
    const row_pixels = Math.max(height / grid.rows, 2);
    // "|| 0" turns the -0 of a small leftward drag into a plain 0.
    return { columns: Math.trunc(dx / column_pixels) || 0, rows: Math.trunc(dy / row_pixels) || 0 };
  }

  // A linear movie shown frame by frame: one row whose columns are its frames.
  function linear_grid(frame_count) {
    return {
      kind: 'linear movie', columns: Math.max(frame_count, 1), rows: 1, loop_size: 1,
      start_pan: 0, end_pan: 0, start_tilt: 0, end_tilt: 0, initial_pan: 0, initial_tilt: 0,
    };
  }

  gyrolume.initial_view = initial_view;
  gyrolume.pan_wraps = pan_wraps;
  gyrolume.object_controller = object_controller;
  gyrolume.drag_steps = drag_steps;
  gyrolume.linear_grid = linear_grid;
})(globalThis.gyrolume = globalThis.gyrolume || {});
