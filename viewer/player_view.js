// The player's view, its zoom, and the words that say where it is.
'use strict';
(function (gyrolume) {
  const settled_ms = 500;  // a view held this long is spoken
  const still_ms = 120;  // and this long, drawn with the best filter
  const glide_tau_ms = 325;
  const glide_min_speed = 0.3;  // pixels a millisecond

  function degrees(value) {
    return `${(Math.round(value * 10) / 10).toFixed(1)}\u00b0`;
  }

  gyrolume.player.add_part(class {
    describe_view() {
      const { column, row } = this.controller;
      if (this.linear) return `frame ${column + 1} of ${this.grid.columns}`;
      return `pan ${degrees(this.controller.pan_of(column))}, tilt ${degrees(this.controller.tilt_of(row))}, ` +
        `row ${row + 1} of ${this.grid.rows}, column ${column + 1} of ${this.grid.columns}`;
    }

    announce_later() {
      clearTimeout(this.announce_timer);
      this.announce_timer = setTimeout(() => { this.live.textContent = this.describe_view(); }, settled_ms);
    }

    set_zoom(zoom) {
      const before = this.zoom.scale;
      this.zoom = gyrolume.clamp_zoom(zoom, this.max_zoom);
      this.root.dataset.zoom = this.zoom.scale.toFixed(3);
      this.root.classList.toggle('gyrolume-zoomed', this.zoom.scale > 1);
      this.touch_action();
      this.redraw();
      if (this.zoom.scale !== before) this.emit('zoom-change', { scale: this.zoom.scale });
    }

    // About a point in CSS pixels (the centre without one).
    zoom_by(factor, client_x, client_y) {
      const box = this.canvas.getBoundingClientRect();
      const at = (client, start, size) => (client === undefined || !size ? 0.5 : (client - start) / size);
      this.set_zoom(gyrolume.zoom_about(this.zoom, factor, at(client_x, box.left, box.width), at(client_y, box.top, box.height), this.max_zoom));
    }

    // `caller`: the method a page called, whose argument is checked.
    zoom_to(scale, caller) {
      if (caller) scale = gyrolume.within(scale, 1, this.max_zoom, `${caller} scale`);
      if (scale !== null) this.set_zoom({ ...this.zoom, scale });
    }

    toggle_zoom(client_x, client_y) {
      this.touch();
      if (this.zoom.scale > 1) this.zoom_to(1);
      else this.zoom_by(Math.min(2.5, this.max_zoom), client_x, client_y);
    }

    // A row or column outside the grid or not whole is said and mended; no number leaves the view.
    go_to(row, column, caller = 'go_to') {
      if (!this.controller) return;
      const whole = (value, count, name) => {
        const number = gyrolume.within(value, 0, count - 1, `${caller} ${name}`);
        if (number !== null && !Number.isInteger(number)) gyrolume.say(`${caller} ${name} is ${number}; using ${Math.trunc(number)}`);
        return number === null ? null : Math.trunc(number);
      };
      const to_row = whole(row, this.grid.rows, 'row');
      const to_column = whole(column, this.grid.columns, 'column');
      if (to_row === null || to_column === null) return;
      this.stop_glide();
      this.turn(() => {
        this.controller.row = to_row;
        this.controller.column = to_column;
      });
    }

    turn(move) {
      const before = this.controller.view_index();
      move();
      if (this.controller.view_index() === before) return;
      this.moving = true;
      clearTimeout(this.still_timer);
      this.still_timer = setTimeout(() => {
        this.moving = false;
        this.redraw();
      }, still_ms);
      this.show();
    }

    turn_from(start, dx, dy) {
      const box = this.canvas.getBoundingClientRect();
      const steps = gyrolume.drag_steps(dx, dy, box.width, box.height, this.grid);
      this.turn(() => this.controller.step_from(start, steps.columns, steps.rows));
    }

    // After a fast drag it turns on, slowing as if by friction.
    glide(drag, released_at) {
      const last = drag.samples[drag.samples.length - 1];
      if (!last) return;
      // A pointer held still before it let go has no speed left.
      const velocity = gyrolume.drag_velocity([...drag.samples, { ...last, t: released_at }]);
      if (Math.hypot(velocity.x, velocity.y) < glide_min_speed) return;
      const began = performance.now();
      const sign = this.options.reverse ? -1 : 1;
      this.root.dataset.gliding = 'true';
      const step = () => {
        const elapsed = performance.now() - began;
        const dx = last.x + gyrolume.glide_distance(velocity.x, elapsed, glide_tau_ms);
        const dy = last.y + gyrolume.glide_distance(velocity.y, elapsed, glide_tau_ms);
        this.turn_from(drag.start, dx * sign, dy * sign);
        if (elapsed < 4 * glide_tau_ms) this.glide_frame = requestAnimationFrame(step);
        else this.stop_glide();
      };
      this.glide_frame = requestAnimationFrame(step);
    }

    stop_glide() {
      if (this.glide_frame) cancelAnimationFrame(this.glide_frame);
      this.glide_frame = null;
      if (this.root.dataset.gliding) this.root.dataset.gliding = 'false';
    }
  });
})(globalThis.gyrolume ||= {});
