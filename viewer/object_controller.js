// How an object movie turns: the grid of views, the angles of each, and the steps a drag, a key
// or the auto-spin makes. Pan wraps around when the record's pan range is a full turn, whose last
// column does not repeat the first; otherwise it stops at the ends. Tilt never wraps.
'use strict';
(function (gyrolume) {
  class object_controller {
    // grid: columns, rows, start/end pan, start/end tilt (row 0 at the start tilt), initial pan/tilt.
    constructor(grid) {
      this.grid = grid;
      this.wraps = grid.columns > 1 && Math.abs(grid.end_pan - grid.start_pan) === 360;
      const initial = this.view_at_angles(grid.initial_pan, grid.initial_tilt);
      this.column = initial.column;
      this.row = initial.row;
    }

    pan_step() {
      const { columns, start_pan, end_pan } = this.grid;
      if (columns <= 1) return 0;
      return (end_pan - start_pan) / (this.wraps ? columns : columns - 1);
    }

    tilt_step() {
      const { rows, start_tilt, end_tilt } = this.grid;
      return rows <= 1 ? 0 : (start_tilt - end_tilt) / (rows - 1);
    }

    pan_of(column) { return this.grid.start_pan + this.pan_step() * column; }
    tilt_of(row) { return this.grid.start_tilt - this.tilt_step() * row; }

    // The view nearest to a pan and a tilt.
    view_at_angles(pan, tilt) {
      const pan_step = this.pan_step();
      const tilt_step = this.tilt_step();
      const column = pan_step === 0 ? 0 : Math.round((pan - this.grid.start_pan) / pan_step);
      const row = tilt_step === 0 ? 0 : Math.round((this.grid.start_tilt - tilt) / tilt_step);
      return { column: this.fit_column(column), row: this.fit_row(row) };
    }

    fit_column(column) {
      const { columns } = this.grid;
      if (this.wraps) return ((column % columns) + columns) % columns;
      return Math.min(Math.max(column, 0), columns - 1);
    }

    fit_row(row) {
      return Math.min(Math.max(row, 0), this.grid.rows - 1);
    }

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

  gyrolume.object_controller = object_controller;
  gyrolume.drag_steps = drag_steps;
  gyrolume.linear_grid = linear_grid;
})(globalThis.gyrolume = globalThis.gyrolume || {});
