// The player: a canvas that turns the object as the user drags, swipes, presses arrow keys or lets
// it spin, and zooms by wheel, pinch, double-click and keys; it fills its box at the screen's pixel
// density, shows progress while it loads and a hint before first use, glides on after a fast drag,
// and reports every movie it cannot show in the page. Nothing here may leave an exception uncaught.
'use strict';
(function (gyrolume) {
  const spin_bounds_ms = [40, 500];
  const settled_ms = 500;  // the live region speaks only of a view held this long
  const still_ms = 120;  // a view held this long is drawn again with the best filter
  const glide_tau_ms = 325;
  const glide_min_speed = 0.3;  // pixels a millisecond
  const double_tap_ms = 300;
  const zoom_step = 1.5;
  const crisp_pixels = 1.5;  // device pixels a frame pixel, zoomed in, from which pixels show unsmoothed

  function element(tag, class_name, text) {
    const node = document.createElement(tag);
    if (class_name) node.className = class_name;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function button(class_name, text, label) {
    const node = element('button', class_name, text);
    node.type = 'button';
    node.setAttribute('aria-label', label);
    node.title = label;
    return node;
  }

  function degrees(value) {
    return `${(Math.round(value * 10) / 10).toFixed(1)}\u00b0`;
  }

  function reason_of(error) {
    if (gyrolume.movie_error && error instanceof gyrolume.movie_error) return `${error.reason} (at byte ${error.offset})`;
    return error && error.message ? error.message : String(error);
  }

  // The options a page sets as attributes of the player's element (or as data- attributes).
  function options_of(root) {
    const read = (name) => {
      const value = root.getAttribute(name);
      return value === null ? root.getAttribute(`data-${name}`) : value;
    };
    const flag = (name) => { const value = read(name); return value !== null && value !== 'false'; };
    const number = (name, fallback) => { const value = Number(read(name)); return read(name) !== null && Number.isFinite(value) ? value : fallback; };
    return {
      reverse: flag('reverse'),
      autospin: flag('autospin'),
      spin_speed: number('spin-speed', 0),  // views a second; 0: the movie's own frame rate
      spin_direction: /^(-1|left)$/.test(read('spin-direction') || '') ? -1 : 1,
      resume_after: number('resume-after', 0),  // seconds idle before the spin resumes; 0: never
      hint: read('hint') !== 'false',
      cache_bytes: read('cache-bytes'),  // as the page's author wrote it; the frame cache reads it
    };
  }

  // The movie as the player shows it: its nodes, each an object grid (or null for a linear movie)
  // over its run of frames, load(frame), a promise of a frame's picture (a Blob or an image), and
  // perhaps the bytes of decoded frames to keep.
  //   { nodes: [{ name, panorama, grid, first_frame, frame_count, frame_seconds }], initial_node, load, cache_bytes }

  class player {
    constructor(root, name, options = options_of(root)) {
      this.root = root;
      this.name = name;
      this.options = options;
      this.zoom = { scale: 1, x: 0.5, y: 0.5 };
      root.classList.add('gyrolume-player');
      root.dataset.state = 'loading';
      root.gyrolume = this;
      // The initial view that the page painted while it loaded stays until the canvas replaces it.
      this.placeholder = root.querySelector('.gyrolume-first-view');
      if (this.placeholder) this.placeholder.draggable = false;
      this.stage = root.querySelector('.gyrolume-stage') || element('div', 'gyrolume-stage');
      if (!this.stage.parentNode) {
        if (this.placeholder) this.placeholder.replaceWith(this.stage);
        root.append(this.stage);
        if (this.placeholder) this.stage.append(this.placeholder);
      }
      this.canvas = element('canvas', 'gyrolume-view');
      this.canvas.tabIndex = 0;
      this.canvas.setAttribute('aria-label',
        'Object movie: drag, swipe or use the arrow keys to turn it; the wheel, a pinch or + and - zoom');
      this.loading = this.stage.querySelector('.gyrolume-loading') || element('div', 'gyrolume-loading');
      this.loading.setAttribute('role', 'progressbar');
      this.loading.setAttribute('aria-label', 'Loading the movie');
      this.pending = element('div', 'gyrolume-pending');
      this.pending.title = 'Loading this view';
      this.pending.hidden = true;
      this.hint = element('div', 'gyrolume-hint');
      this.hint.append(element('span', 'gyrolume-hint-sign', '360\u00b0'), element('span', '', 'drag to turn'));
      this.hint.hidden = true;
      this.stage.append(this.loading, this.pending, this.hint);
      if (!this.placeholder) this.stage.prepend(this.canvas);
      this.nodes = element('select', 'gyrolume-nodes');
      this.nodes.setAttribute('aria-label', 'Node');
      this.nodes.hidden = true;
      this.status = element('p', 'gyrolume-status', 'Opening the movie\u2026');
      // Spoken only once a view has settled, never at every step of a drag or a spin.
      this.live = element('p', 'gyrolume-live');
      this.live.setAttribute('aria-live', 'polite');
      this.spin_button = button('gyrolume-spin', 'Auto-spin', 'Auto-spin (Space)');
      this.spin_button.setAttribute('aria-pressed', 'false');
      this.zoom_out_button = button('gyrolume-zoom-out', '\u2212', 'Zoom out (-)');
      this.zoom_in_button = button('gyrolume-zoom-in', '+', 'Zoom in (+)');
      this.zoom_reset_button = button('gyrolume-zoom-reset', '1:1', 'Reset the zoom (0)');
      this.fullscreen_button = button('gyrolume-fullscreen', 'Fullscreen', 'Fullscreen (f)');
      this.fullscreen_button.hidden = !(root.requestFullscreen && document.fullscreenEnabled);
      this.buttons = [this.spin_button, this.zoom_out_button, this.zoom_in_button, this.zoom_reset_button,
        this.fullscreen_button];
      for (const b of this.buttons) b.disabled = true;
      this.note = element('p', 'gyrolume-note');
      this.note.hidden = true;
      this.message = element('p', 'gyrolume-message');
      this.message.setAttribute('role', 'alert');
      this.message.hidden = true;
      // The page may hold the controls' place already, so that the picture does not move when they come.
      this.controls = root.querySelector('.gyrolume-controls') || element('div', 'gyrolume-controls');
      this.controls.append(...this.buttons, this.status);
      this.stage.before(this.nodes);
      this.stage.after(this.controls, this.live, this.note, this.message);
      this.listen();
      new ResizeObserver(() => this.layout()).observe(this.stage);
    }

    emit(type, detail) {
      this.root.dispatchEvent(new CustomEvent(type, { detail, bubbles: true }));
    }

    fail(error) {
      this.stop_spin();
      this.root.dataset.state = 'error';
      this.message.textContent = `This movie cannot be shown: ${reason_of(error)}.`;
      this.message.hidden = false;
      this.drop_placeholder();
      this.stage.hidden = true;
      this.controls.hidden = true;
    }

    drop_placeholder() {
      if (this.placeholder) this.placeholder.replaceWith(this.canvas);
      this.placeholder = null;
    }

    add_note(text) {
      this.note.textContent = this.note.textContent ? `${this.note.textContent} ${text}` : text;
      this.note.hidden = false;
    }

    async open(model) {
      try {
        if (model.nodes.length === 0) throw new Error('it has no node to show');
        this.model = model;
        if (model.nodes.length > 1) {
          for (const [index, node] of model.nodes.entries()) {
            const option = element('option', '', node.panorama ? `${node.name} (panorama)` : node.name);
            option.value = String(index);
            this.nodes.append(option);
          }
          this.nodes.value = String(model.initial_node);
          this.nodes.hidden = false;
          this.nodes.addEventListener('change', () => this.open_node(Number(this.nodes.value)));
        }
        await this.open_node(model.initial_node);
      } catch (error) {
        this.fail(error);
      }
    }

    // Shows one node: an object node turns; a panorama gets a message, and the other nodes stay offered.
    async open_node(index) {
      this.stop_spin();
      this.stop_glide();
      this.opened = index;
      const node = this.model.nodes[index];
      this.note.textContent = '';
      this.note.hidden = true;
      this.message.hidden = true;
      this.root.dataset.node = index;
      try {
        if (node.panorama) {
          throw new Error(`the node \u201c${node.name}\u201d is a panorama, and panoramas are not played; ` +
            'this player turns object movies');
        }
        if (node.frame_count === 0) throw new Error('its video track holds no frames');
        let grid = node.grid;
        if (!grid) {
          grid = gyrolume.linear_grid(node.frame_count);
          this.add_note(`This movie has no object-movie record ('NAVG'), so it is shown as a linear movie: ` +
            `its ${node.frame_count} frames in order.`);
        } else {
          const needed = grid.rows * grid.columns * grid.loop_size;
          if (node.frame_count < needed) {
            this.add_note(`The movie holds ${node.frame_count} frames of the ${needed} that its ` +
              `${grid.rows} \u00d7 ${grid.columns} views need; the views beyond are not in the file.`);
          }
        }
        this.node = node;
        this.grid = grid;
        this.linear = grid.kind === 'linear movie';
        this.controller = new gyrolume.object_controller(grid);
        if (this.cache) this.cache.close();
        this.cache = new gyrolume.frame_cache((frame) => this.model.load(node.first_frame + frame), node.frame_count,
          (count) => { this.root.dataset.decoded = count; },
          gyrolume.cache_budget(this.options.cache_bytes, this.model.cache_bytes));
        this.root.dataset.cacheBytes = this.cache.budget_bytes;
        this.root.dataset.kind = grid.kind;
        this.root.dataset.columns = grid.columns;
        this.root.dataset.rows = grid.rows;
        this.root.dataset.wraps = this.controller.wraps;
        await this.first_frame();
        if (this.opened !== index) return;
        this.stage.hidden = false;
        this.controls.hidden = false;
        this.loading.remove();
        this.root.dataset.state = 'ready';
        this.root.dataset.readyAt = performance.now();
        for (const b of this.buttons) b.disabled = false;
        this.set_zoom({ scale: 1, x: 0.5, y: 0.5 });
        this.layout();
        this.show();
        if (this.options.hint && !this.touched) this.hint.hidden = false;
        this.emit('ready', { rows: grid.rows, columns: grid.columns });
        if (this.options.autospin && !this.touched) this.start_spin();
      } catch (error) {
        if (this.opened === index) this.fail(error);
      }
    }

    // The first frame shown tells the frames' size: a stereo pair's double width shows whole.
    async first_frame() {
      const first = Math.min(this.controller.frame_of(this.controller.column, this.controller.row),
        this.node.frame_count - 1);
      // The view the page painted while it loaded is decoded already.
      let bitmap = null;
      if (this.placeholder && Number(this.placeholder.dataset.frame) === this.node.first_frame + first) {
        try {
          await this.placeholder.decode();
          bitmap = await createImageBitmap(this.placeholder, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
          this.cache.adopt(first, bitmap);
        } catch (error) {
          bitmap = null;  // not decodable after all: the cache decodes the frame itself
        }
      }
      if (!bitmap) bitmap = await this.cache.request(first);
      this.frame_width = bitmap.width;
      this.frame_height = bitmap.height;
      this.root.dataset.frameWidth = bitmap.width;
      this.root.dataset.frameHeight = bitmap.height;
      this.cache.fit_budget(bitmap.width, bitmap.height);
      this.root.dataset.capacity = this.cache.capacity;
    }

    // The canvas fills the stage at the frame's aspect, its backing store at the screen's pixel density.
    layout() {
      if (!this.frame_width) return;
      // A stage of its own height (a window's page, fullscreen) fits the picture into it; any other
      // takes the frame's aspect at the width it is given.
      const fills = this.root.classList.contains('gyrolume-page') || document.fullscreenElement === this.root;
      this.stage.style.aspectRatio = fills ? '' : `${this.frame_width} / ${this.frame_height}`;
      const height = fills ? this.stage.clientHeight : this.stage.clientWidth * this.frame_height / this.frame_width;
      const box = gyrolume.fit(this.stage.clientWidth, height, this.frame_width, this.frame_height);
      if (box.width <= 0) return;
      const ratio = window.devicePixelRatio || 1;
      this.canvas.style.width = `${box.width}px`;
      this.canvas.style.height = `${box.height}px`;
      const backing_width = Math.max(1, Math.round(box.width * ratio));
      const backing_height = Math.max(1, Math.round(box.height * ratio));
      if (this.canvas.width !== backing_width || this.canvas.height !== backing_height) {
        this.canvas.width = backing_width;
        this.canvas.height = backing_height;
      }
      this.max_zoom = gyrolume.max_zoom(box.width, this.frame_width);
      this.redraw();
    }

    // The view the controller is at, on the canvas and in the status line.
    show() {
      const { column, row } = this.controller;
      const frame = this.controller.frame_of(column, row);
      this.wanted = frame;
      this.root.dataset.column = column;
      this.root.dataset.row = row;
      this.root.dataset.frame = frame;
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
              this.message.textContent = `A view cannot be shown: ${reason_of(error)}.`;
              this.message.hidden = false;
              if (this.wanted === frame) this.draw_blank('This view cannot be decoded');
            });
        }
      }
      this.cache.prefetch(this.controller.views_to_hold(this.cache.capacity)
        .map((v) => this.controller.frame_of(v.column, v.row)));
    }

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

    // While a view is still on its way, the nearest one at hand stands in for it, marked as such.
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
      const context = this.canvas.getContext('2d');
      const { sx, sy, sw, sh } = gyrolume.source_rect(this.zoom, bitmap.width, bitmap.height);
      // Scaled smoothly, unless zoomed in to where the frame's own pixels show: then they show as
      // pixels. While the view moves a quicker filter keeps up with it; the view, once still, is
      // drawn again at the best.
      context.imageSmoothingEnabled = this.zoom.scale <= 1 || this.canvas.width / sw < crisp_pixels;
      context.imageSmoothingQuality = this.moving ? 'low' : 'high';
      context.drawImage(bitmap, sx, sy, sw, sh, 0, 0, this.canvas.width, this.canvas.height);
    }

    redraw() {
      // A stand-in the cache has let go of since (closed, so of no width) waits for the view's own frame.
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

    set_zoom(zoom) {
      const before = this.zoom.scale;
      this.zoom = gyrolume.clamp_zoom(zoom, this.max_zoom || 1);
      this.root.dataset.zoom = this.zoom.scale.toFixed(3);
      this.root.classList.toggle('gyrolume-zoomed', this.zoom.scale > 1);
      this.redraw();
      if (this.zoom.scale !== before) this.emit('zoom-change', { scale: this.zoom.scale });
    }

    // Zooms by `factor` about a point of the canvas in CSS pixels (its centre without one).
    zoom_by(factor, client_x, client_y) {
      const box = this.canvas.getBoundingClientRect();
      const px = client_x === undefined || !box.width ? 0.5 : (client_x - box.left) / box.width;
      const py = client_y === undefined || !box.height ? 0.5 : (client_y - box.top) / box.height;
      this.set_zoom(gyrolume.zoom_about(this.zoom, factor, px, py, this.max_zoom || 1));
    }

    zoom_to(scale) {
      this.set_zoom({ ...this.zoom, scale: Number(scale) || 1 });
    }

    go_to(row, column) {
      if (!this.controller) return;
      this.stop_glide();
      this.turn(() => {
        this.controller.row = this.controller.fit_row(Math.trunc(row));
        this.controller.column = this.controller.fit_column(Math.trunc(column));
      });
    }

    // The first touch of any kind: the hint goes, and a spin stops (perhaps to resume when idle).
    touch() {
      this.touched = true;
      this.hint.hidden = true;
      this.stop_glide();
      if (this.spin_timer) {
        this.stop_spin();
        if (this.options.resume_after > 0) this.resume_later();
      } else if (this.resume_timer) {
        this.resume_later();
      }
    }

    resume_later() {
      clearTimeout(this.resume_timer);
      this.resume_timer = setTimeout(() => {
        this.resume_timer = null;
        if (this.root.dataset.state === 'ready') this.start_spin();
      }, this.options.resume_after * 1000);
    }

    listen() {
      const canvas = this.canvas;
      const pointers = new Map();
      let drag = null;
      let pinch = null;
      let last_tap = null;
      const ready = () => this.root.dataset.state === 'ready';
      const direction = () => (this.options.reverse ? -1 : 1);
      const picture = () => canvas.getBoundingClientRect();
      // The browser's own image drag and selection would take the pointer from the player.
      this.root.addEventListener('dragstart', (event) => event.preventDefault());
      canvas.addEventListener('pointerdown', (event) => {
        if (!ready()) return;
        this.touch();
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
        try {
          canvas.setPointerCapture(event.pointerId);
        } catch (error) {
          // A pointer the browser no longer tracks: the drag then ends when it leaves the canvas.
        }
        canvas.focus({ preventScroll: true });
        event.preventDefault();
        if (pointers.size === 2) {
          const [a, b] = [...pointers.values()];
          pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, zoom: this.zoom, x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
          drag = null;
          return;
        }
        if (pointers.size > 2) return;
        // Zoomed in, a drag moves the picture; with Shift held it turns the object all the same.
        const turning = this.zoom.scale <= 1 || event.shiftKey;
        drag = { id: event.pointerId, x: event.clientX, y: event.clientY, turning, zoom: this.zoom,
          start: { column: this.controller.column, row: this.controller.row }, samples: [] };
        this.root.dataset.dragging = turning ? 'turn' : 'pan';
      });
      canvas.addEventListener('pointermove', (event) => {
        if (!pointers.has(event.pointerId)) return;
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
        if (pinch && pointers.size >= 2) {
          const [a, b] = [...pointers.values()];
          const box = picture();
          const x = (a.x + b.x) / 2;
          const y = (a.y + b.y) / 2;
          const scaled = gyrolume.zoom_about(pinch.zoom, Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance,
            (pinch.x - box.left) / box.width, (pinch.y - box.top) / box.height, this.max_zoom || 1);
          this.set_zoom(gyrolume.pan_by(scaled, (x - pinch.x) / box.width, (y - pinch.y) / box.height, this.max_zoom || 1));
          return;
        }
        if (!drag || event.pointerId !== drag.id) return;
        const dx = event.clientX - drag.x;
        const dy = event.clientY - drag.y;
        drag.samples.push({ t: event.timeStamp, x: dx, y: dy });
        if (drag.samples.length > 32) drag.samples.shift();
        if (drag.turning) {
          this.turn_from(drag.start, dx * direction(), dy * direction());
        } else {
          const box = picture();
          this.set_zoom(gyrolume.pan_by(drag.zoom, dx / box.width, dy / box.height, this.max_zoom || 1));
        }
      });
      const end = (event) => {
        if (!pointers.delete(event.pointerId)) return;
        if (pinch) {
          if (pointers.size < 2) pinch = null;
          return;
        }
        if (!drag || event.pointerId !== drag.id) return;
        const finished = drag;
        drag = null;
        delete this.root.dataset.dragging;
        if (event.type === 'pointerup' && finished.turning) this.glide(finished, event.timeStamp);
        // Two taps in quick succession zoom, as a double-click does.
        const tapped = Math.hypot(event.clientX - finished.x, event.clientY - finished.y) < 10;
        if (event.pointerType === 'touch' && event.type === 'pointerup' && tapped) {
          if (last_tap !== null && event.timeStamp - last_tap <= double_tap_ms) {
            this.toggle_zoom(event.clientX, event.clientY);
            last_tap = null;
          } else {
            last_tap = event.timeStamp;
          }
        }
      };
      canvas.addEventListener('pointerup', end);
      canvas.addEventListener('pointercancel', end);
      canvas.addEventListener('dblclick', (event) => {
        if (ready() && !event.sourceCapabilities?.firesTouchEvents) this.toggle_zoom(event.clientX, event.clientY);
      });
      canvas.addEventListener('wheel', (event) => {
        if (!ready()) return;
        event.preventDefault();
        this.touch();
        // Lines and pages as pixels; a trackpad's pinch arrives as a wheel with Ctrl held, in finer steps.
        const pixels = event.deltaY * (event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1);
        this.zoom_by(Math.exp(-pixels * (event.ctrlKey ? 0.01 : 0.002)), event.clientX, event.clientY);
      }, { passive: false });
      const keys = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      canvas.addEventListener('keydown', (event) => {
        if (!ready() || event.ctrlKey || event.metaKey || event.altKey) return;
        if (keys[event.key]) {
          this.touch();
          this.turn(() => this.controller.step(...keys[event.key]));
        } else if (event.key === ' ') {
          const spinning = Boolean(this.spin_timer);
          this.touch();
          if (!spinning) this.start_spin();
        } else if (event.key === '+' || event.key === '=') {
          this.touch();
          this.zoom_by(zoom_step);
        } else if (event.key === '-' || event.key === '_') {
          this.touch();
          this.zoom_by(1 / zoom_step);
        } else if (event.key === '0') {
          this.touch();
          this.zoom_to(1);
        } else if (event.key === 'f' || event.key === 'F') {
          this.toggle_fullscreen();
        } else {
          return;
        }
        event.preventDefault();
      });
      this.spin_button.addEventListener('click', () => {
        const spinning = Boolean(this.spin_timer);
        this.touch();
        if (!spinning) this.start_spin();
      });
      this.zoom_in_button.addEventListener('click', () => { this.touch(); this.zoom_by(zoom_step); });
      this.zoom_out_button.addEventListener('click', () => { this.touch(); this.zoom_by(1 / zoom_step); });
      this.zoom_reset_button.addEventListener('click', () => { this.touch(); this.zoom_to(1); });
      this.fullscreen_button.addEventListener('click', () => this.toggle_fullscreen());
      document.addEventListener('fullscreenchange', () => {
        this.root.dataset.fullscreen = document.fullscreenElement === this.root;
        this.layout();
      });
    }

    toggle_zoom(client_x, client_y) {
      this.touch();
      if (this.zoom.scale > 1) this.zoom_to(1);
      else this.zoom_by(Math.min(2.5, this.max_zoom || 1), client_x, client_y);
    }

    toggle_fullscreen() {
      if (document.fullscreenElement === this.root) {
        document.exitFullscreen().catch(() => {});
      } else if (this.root.requestFullscreen) {
        this.root.requestFullscreen().catch((error) => {
          this.message.textContent = `Fullscreen is not allowed here: ${reason_of(error)}.`;
          this.message.hidden = false;
        });
      }
    }

    // Places the view a drag of (dx, dy) CSS pixels from `start` reaches.
    turn_from(start, dx, dy) {
      const box = this.canvas.getBoundingClientRect();
      const steps = gyrolume.drag_steps(dx, dy, box.width, box.height, this.grid);
      this.turn(() => this.controller.step_from(start, steps.columns, steps.rows));
    }

    // After a fast drag the object turns on, slowing as if by friction, from where the drag let go.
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

    start_spin() {
      if (this.spin_timer || !this.node) return;
      clearTimeout(this.resume_timer);
      this.resume_timer = null;
      const seconds = this.options.spin_speed > 0 ? 1 / this.options.spin_speed : this.node.frame_seconds;
      const period = Math.min(Math.max(seconds * 1000 || 100, spin_bounds_ms[0]), spin_bounds_ms[1]);
      let direction = this.options.spin_direction;
      this.spin_timer = setInterval(() => {
        const last = this.grid.columns - 1;
        // Without a full turn the spin swings back at either end.
        if (!this.controller.wraps && (this.controller.column + direction > last || this.controller.column + direction < 0)) {
          direction = -direction;
        }
        this.turn(() => this.controller.step(direction, 0));
      }, period);
      this.spin_button.setAttribute('aria-pressed', 'true');
      this.root.dataset.spinning = 'true';
    }

    stop_spin() {
      if (!this.spin_timer) return;
      clearInterval(this.spin_timer);
      this.spin_timer = null;
      this.spin_button.setAttribute('aria-pressed', 'false');
      this.root.dataset.spinning = 'false';
    }
  }

  function base64_bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // A frame file of a web folder, loaded as an image: that works from a server and from the disk alike.
  function load_image(url) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.decoding = 'async';
      image.onload = () => resolve(image);
      image.onerror = () => reject(new Error(`${url} cannot be loaded`));
      image.src = url;
    });
  }

  // Makes a page's description of a movie playable: each frame either inside the page as base64
  // (the initial view's in the image `first_view` painted first) or, in a web folder, in a file of
  // its own relative to `base`.
  function page_model(model, embedded, base, first_view) {
    model.load = async (frame) => {
      const about = model.frames[frame];
      if (!about) throw new Error(`frame ${frame} is not in this page`);
      if (about.file) return load_image(new URL(about.file, base).href);
      const holder = embedded && embedded[frame];
      if (!holder) throw new Error(`frame ${frame} is not in this page`);
      const text = holder.hasAttribute('data-in-first-view') && first_view ? first_view.split(',')[1] : holder.textContent;
      return new Blob([base64_bytes(text)], { type: about.type });
    };
    return model;
  }

  // The model of a movie file read here, as viewer/index.html plays it: frames that browsers decode only.
  function model_of_movie(bytes, name) {
    const movie = gyrolume.read_movie(bytes);
    const grid = gyrolume.read_object_grid(bytes, movie);
    const codec = gyrolume.image_type_of(movie.description.codec, name);
    if (codec.error) throw new Error(codec.error);
    const seconds = movie.time_scale > 0 ? movie.frame_duration / movie.time_scale : 0;
    return {
      nodes: [{ name: '', panorama: false, grid, first_frame: 0, frame_count: movie.samples.length, frame_seconds: seconds }],
      initial_node: 0,
      load: async (frame) => {
        const sample = movie.samples[frame];
        return new Blob([bytes.subarray(sample.offset, sample.offset + sample.size)], { type: codec.type });
      },
    };
  }

  // Opens the movie file `bytes` in a player inside `root`; every fault ends as a message in the page.
  function start_player(root, bytes, name) {
    root.replaceChildren();
    const instance = new player(root, name);
    let model;
    try {
      model = model_of_movie(bytes, name);
    } catch (error) {
      instance.fail(error);
      return instance;
    }
    instance.open(model);
    return instance;
  }

  // The page that `gyrolume view` writes: the movie's description in #gyrolume-movie, each frame
  // inside the page as base64.
  function start_page_player() {
    const root = document.getElementById('gyrolume-player');
    const painted = root.querySelector('.gyrolume-first-view');
    const first_view = painted ? painted.getAttribute('src') : null;
    const instance = new player(root, root.dataset.movieName || 'movie');
    let model;
    try {
      model = JSON.parse(document.getElementById('gyrolume-movie').textContent);
    } catch (error) {
      instance.fail(new Error('the description of the movie inside this page is damaged'));
      return instance;
    }
    instance.open(page_model(model, document.getElementsByClassName('gyrolume-frame'), document.baseURI, first_view));
    return instance;
  }

  gyrolume.player = player;
  gyrolume.options_of = options_of;
  gyrolume.page_model = page_model;
  gyrolume.start_player = start_player;
  gyrolume.start_page_player = start_page_player;
})(globalThis.gyrolume = globalThis.gyrolume || {});
