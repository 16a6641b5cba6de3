// How an object movie turns. Pan wraps over a full turn (the last column not repeating the first).
'use strict';
(function (gyrolume) {
  // qtvr/object_view.cpp's rule (held to qtvr/object_view_cases.json), where a page does not say.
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

  // The view nearest the initial angles (halves round up); null without views.
  function initial_view(grid) {
    if (grid.columns <= 0 || grid.rows <= 0) return null;
    return {
      row: within(nearest_step(grid.start_tilt - grid.initial_tilt, tilt_step(grid)), grid.rows, false),
      column: within(nearest_step(grid.initial_pan - grid.start_pan, pan_step(grid)), grid.columns, pan_wraps(grid)),
    };
  }

  class object_controller {
    // Row 0 at the start tilt; a page's grid may say whether it wraps and where it opens.
    constructor(grid) {
      this.grid = grid;
      this.wraps = typeof grid.wraps === 'boolean' ? grid.wraps : pan_wraps(grid);
      const initial = grid.opens_at || initial_view(grid) || { row: 0, column: 0 };
      this.column = this.fit_column(initial.column);
      this.row = this.fit_row(initial.row);
    }

    pan_of(column) { return this.grid.start_pan + pan_step(this.grid, this.wraps) * column; }
    tilt_of(row) { return this.grid.start_tilt - tilt_step(this.grid) * row; }

    fit_column(column) { return within(column, this.grid.columns, this.wraps); }
    fit_row(row) { return within(row, this.grid.rows, false); }

    step(columns, rows) { this.step_from(this, columns, rows); }

    step_from(start, columns, rows) {
      this.column = this.fit_column(start.column + columns);
      this.row = this.fit_row(start.row + rows);
    }

    view_index() {
      return this.row * this.grid.columns + this.column;
    }

    frame_of(column, row) {
      return (row * this.grid.columns + column) * this.grid.loop_size;
    }

    max_across() {
      return this.wraps ? Math.floor(this.grid.columns / 2) : this.grid.columns - 1;
    }

    // The columns `across` steps either side, within the grid.
    columns_across(across) {
      const found = [];
      for (const sideways of across === 0 ? [0] : [across, -across]) {
        const column = this.column + sideways;
        if (this.wraps) found.push(this.fit_column(column));
        else if (column >= 0 && column < this.grid.columns) found.push(column);
      }
      return found;
    }

    // The whole row first (a fast turn passes many columns at once), then the nearest views.
    views_to_hold(limit) {
      const row = [];
      for (let across = 0; across <= this.max_across() && row.length < limit; across++) {
        for (const column of this.columns_across(across)) if (!row.some((v) => v.column === column)) row.push({ column, row: this.row });
      }
      return row.concat(this.views_near(limit).filter((v) => v.row !== this.row)).slice(0, limit);
    }

    // The views a turn reaches first: a step across costs 1, up or down 2. Work grows with `limit` alone.
    views_near(limit) {
      const { columns, rows } = this.grid;
      const max_across = this.max_across();
      const views = [];
      const seen = new Set();
      for (let distance = 0; distance <= max_across + 2 * (rows - 1) && views.length < limit; distance++) {
        const reach = Math.floor(distance / 2);
        for (let down = Math.max(-reach, -this.row); down <= Math.min(reach, rows - 1 - this.row); down++) {
          const across = distance - 2 * Math.abs(down);
          if (across > max_across) continue;
          for (const column of this.columns_across(across)) {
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

  // A drag across the whole width passes every column once.
  function drag_steps(dx, dy, width, height, grid) {
    const column_pixels = Math.max(width / grid.columns, 2);
    const row_pixels = Math.max(height / grid.rows, 2);
    // "|| 0": no -0.
    return { columns: Math.trunc(dx / column_pixels) || 0, rows: Math.trunc(dy / row_pixels) || 0 };
  }

  // A linear movie: one row whose columns are its frames.
  function linear_grid(frame_count) {
    return {
      kind: 'linear movie', columns: Math.max(frame_count, 1), rows: 1, loop_size: 1,
      start_pan: 0, end_pan: 0, start_tilt: 0, end_tilt: 0, initial_pan: 0, initial_tilt: 0,
    };
  }

  Object.assign(gyrolume, { initial_view, pan_wraps, object_controller, drag_steps, linear_grid });
})(globalThis.gyrolume ||= {});
