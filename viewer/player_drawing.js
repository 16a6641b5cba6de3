// The player's drawing: the canvas at the screen's density, the view (or a stand-in) on it.
'use strict';
(function (gyrolume) {
  const crisp_pixels = 1.5;  // device pixels a frame pixel from which pixels show unsmoothed

  gyrolume.player.add_part(class {
    layout() {
      if (!this.frame_width) return;
      // A stage of its own height (a window's page, fullscreen) or reserved fits the picture in;
      // another takes the frame's aspect.
      const fills = this.root.classList.contains('gyrolume-page') || document.fullscreenElement === this.root;
      if (!this.reserved) this.stage.style.aspectRatio = fills ? '' : `${this.frame_width} / ${this.frame_height}`;
      const height = fills || this.reserved ? this.stage.clientHeight
        : this.stage.clientWidth * this.frame_height / this.frame_width;
      const box = gyrolume.fit(this.stage.clientWidth, height, this.frame_width, this.frame_height);
      if (box.width <= 0) return;
      const ratio = window.devicePixelRatio || 1;
      const backing_width = Math.max(1, Math.round(box.width * ratio));
      const backing_height = Math.max(1, Math.round(box.height * ratio));
      // Of whole device pixels, lest the compositor scale the picture again, blurring it.
      this.canvas.style.width = `${backing_width / ratio}px`;
      this.canvas.style.height = `${backing_height / ratio}px`;
      this.canvas.hidden = false;
      if (this.canvas.width !== backing_width || this.canvas.height !== backing_height) {
        this.canvas.width = backing_width;
        this.canvas.height = backing_height;
      }
      this.max_zoom = gyrolume.max_zoom(box.width, this.frame_width);
      this.redraw();
    }

    show() {
      const { column, row } = this.controller;
      const frame = this.controller.frame_of(column, row);
      this.wanted = frame;
      Object.assign(this.root.dataset, { column, row, frame });
      this.status.textContent = this.describe_view();
      this.announce_later();
      this.emit('view-change', { row, column, frame,
        pan: this.linear ? null : this.controller.pan_of(column), tilt: this.linear ? null : this.controller.tilt_of(row) });
      if (frame >= this.node.frame_count) {
        this.draw_blank('This view is not in the movie');
      } else {
        const ready = this.cache.get(frame);
        if (ready) {
          this.draw(frame, ready);
        } else {
          this.stand_in(frame);
          this.cache.request(frame).then(
            (bitmap) => { if (this.wanted === frame) this.draw(frame, bitmap); },
            (error) => {
              this.tell(`A view cannot be shown: ${gyrolume.reason_of(error)}.`);
              if (this.wanted === frame) this.draw_blank('This view cannot be decoded');
            });
        }
      }
      this.hold_near();
    }

    // Frames to decode ahead: while a drag turns, its row alone; out of view the one shown.
    hold_near() {
      const { column, row } = this.controller;
      if (this.out_of_view) this.cache.keep_only(this.controller.frame_of(column, row));
      const views = this.out_of_view ? [{ column, row }] : this.controller.views_to_hold(this.cache.capacity)
        .filter((v) => this.root.dataset.dragging !== 'turn' || v.row === row);
      this.cache.prefetch(views.map((v) => this.controller.frame_of(v.column, v.row)));
    }

    // The nearest view at hand, marked.
    stand_in(frame) {
      const { columns, loop_size } = this.grid;
      const view = Math.floor(frame / loop_size);
      let best = null;
      let best_distance = Infinity;
      for (const [other, bitmap] of this.cache.decoded) {
        const other_view = Math.floor(other / loop_size);
        let across = Math.abs((other_view % columns) - (view % columns));
        if (this.controller.wraps) across = Math.min(across, columns - across);
        const distance = across + 2 * Math.abs(Math.floor(other_view / columns) - Math.floor(view / columns));
        if (distance < best_distance) {
          best = [other, bitmap];
          best_distance = distance;
        }
      }
      if (best) this.paint(best[1]);
      this.pending.hidden = false;
      this.root.dataset.standIn = best ? best[0] : 'none';
    }

    draw(frame, bitmap) {
      this.paint(bitmap);
      this.pending.hidden = true;
      delete this.root.dataset.standIn;
      this.root.dataset.shownFrame = frame;
    }

    paint(bitmap) {
      this.drop_placeholder();
      this.painted = bitmap;
      // Zoomed in and still, from its zoom size once that has come.
      const sharp = this.sharp;
      if (this.zoom.scale > 1 && sharp && sharp.frame === this.wanted && sharp.bitmap.width) bitmap = sharp.bitmap;
      else this.sharpen();
      const context = this.canvas.getContext('2d');
      const { sx, sy, sw, sh } = gyrolume.source_rect(this.zoom, bitmap.width, bitmap.height);
      // A quicker filter while moving.
      context.imageSmoothingEnabled = this.zoom.scale <= 1 || this.canvas.width / sw < crisp_pixels;
      context.imageSmoothingQuality = this.moving ? 'low' : 'high';
      context.drawImage(bitmap, sx, sy, sw, sh, 0, 0, this.canvas.width, this.canvas.height);
      this.place_hotspots();
    }

    sharpen() {
      const frame = this.wanted;
      if (this.zoom.scale <= 1 || this.moving || this.zoom_size < 0 || (this.sharp && this.sharp.frame === frame)) return;
      if (this.sharp) this.sharp.bitmap.close();
      this.sharp = { frame, bitmap: { width: 0, close() {} } };
      this.model.load(this.node.first_frame + frame, this.zoom_size).then(gyrolume.bitmap_of).then((bitmap) => {
        if (this.sharp.frame !== frame) return bitmap.close();
        this.sharp.bitmap = bitmap;
        this.root.dataset.sharpFrame = frame;
        this.redraw();
      }, () => {});
    }

    redraw() {
      // A stand-in let go of since (closed: no width) waits for the view's own frame.
      if (this.painted && this.painted.width && this.root.dataset.shownFrame !== 'none') this.paint(this.painted);
    }

    draw_blank(text) {
      this.drop_placeholder();
      this.painted = null;
      this.pending.hidden = true;
      const context = this.canvas.getContext('2d');
      const ratio = window.devicePixelRatio || 1;
      context.fillStyle = '#333';
      context.fillRect(0, 0, this.canvas.width, this.canvas.height);
      context.fillStyle = '#ddd';
      context.font = `${14 * ratio}px sans-serif`;
      context.textAlign = 'center';
      context.fillText(text, this.canvas.width / 2, this.canvas.height / 2, this.canvas.width - 16 * ratio);
      this.root.dataset.shownFrame = 'none';
    }
  });
})(globalThis.gyrolume ||= {});
