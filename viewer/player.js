// The player on the page: a canvas that turns the object as the user drags, presses arrow keys,
// swipes or lets it spin, a status line with pan, tilt, row and column, and a message in the page
// for every movie it cannot show. Nothing here may leave an exception uncaught.
'use strict';
(function (gyrolume) {
  const spin_bounds_ms = [40, 500];

  function element(tag, class_name, text) {
    const node = document.createElement(tag);
    if (class_name) node.className = class_name;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function degrees(value) {
    return `${(Math.round(value * 10) / 10).toFixed(1)}\u00b0`;
  }

  function reason_of(error) {
    if (error instanceof gyrolume.movie_error) return `${error.reason} (at byte ${error.offset})`;
    return error && error.message ? error.message : String(error);
  }

  class player {
    constructor(root, name) {
      this.root = root;
      this.name = name;
      root.classList.add('gyrolume-player');
      root.dataset.state = 'loading';
      this.title = element('h1', 'gyrolume-title', name);
      this.canvas = element('canvas', 'gyrolume-view');
      this.canvas.tabIndex = 0;
      this.canvas.width = 320;
      this.canvas.height = 240;
      this.canvas.setAttribute('aria-label', 'Object movie: drag, swipe or use the arrow keys to turn it');
      this.status = element('p', 'gyrolume-status', 'Opening the movie\u2026');
      this.status.setAttribute('aria-live', 'polite');
      this.spin_button = element('button', 'gyrolume-spin', 'Auto-spin');
      this.spin_button.type = 'button';
      this.spin_button.setAttribute('aria-pressed', 'false');
      this.spin_button.disabled = true;
      this.note = element('p', 'gyrolume-note');
      this.note.hidden = true;
      this.message = element('p', 'gyrolume-message');
      this.message.setAttribute('role', 'alert');
      this.message.hidden = true;
      this.controls = element('div', 'gyrolume-controls');
      this.controls.append(this.spin_button, this.status);
      root.replaceChildren(this.title, this.canvas, this.controls, this.note, this.message);
    }

    fail(error) {
      this.stop_spin();
      this.root.dataset.state = 'error';
      this.message.textContent = `This movie cannot be shown: ${reason_of(error)}.`;
      this.message.hidden = false;
      this.canvas.hidden = true;
      this.controls.hidden = true;
    }

    add_note(text) {
      this.note.textContent = this.note.textContent ? `${this.note.textContent} ${text}` : text;
      this.note.hidden = false;
    }

    async open(bytes) {
      try {
        const movie = gyrolume.read_movie(bytes);
        let grid = gyrolume.read_object_grid(bytes, movie);
        const codec = gyrolume.image_type_of(movie.description.codec);
        if (codec.error) throw new Error(codec.error);
        if (movie.samples.length === 0) throw new Error('its video track holds no frames');
        if (!grid) {
          grid = gyrolume.linear_grid(movie.samples.length);
          this.add_note(`This movie has no object-movie record ('NAVG'), so it is shown as a linear movie: ` +
            `its ${movie.samples.length} frames in order.`);
        } else {
          const needed = grid.rows * grid.columns * grid.loop_size;
          if (movie.samples.length < needed) {
            this.add_note(`The movie holds ${movie.samples.length} frames of the ${needed} that its ` +
              `${grid.rows} \u00d7 ${grid.columns} views need; the views beyond are not in the file.`);
          }
        }
        this.movie = movie;
        this.grid = grid;
        this.linear = grid.kind === 'linear movie';
        this.controller = new gyrolume.object_controller(grid);
        this.cache = new gyrolume.frame_cache(bytes, movie.samples, codec.type,
          (count) => { this.root.dataset.decoded = count; });
        this.root.dataset.kind = grid.kind;
        this.root.dataset.columns = grid.columns;
        this.root.dataset.rows = grid.rows;
        this.root.dataset.wraps = this.controller.wraps;
        await this.size_canvas();
        this.listen();
        this.root.dataset.state = 'ready';
        this.spin_button.disabled = false;
        this.show();
      } catch (error) {
        this.fail(error);
      }
    }

    // The canvas takes the size of the decoded frames: a stereo pair's double width shows whole.
    async size_canvas() {
      const first = Math.min(this.controller.frame_of(this.controller.column, this.controller.row),
        this.movie.samples.length - 1);
      const bitmap = await this.cache.request(first);
      this.canvas.width = bitmap.width;
      this.canvas.height = bitmap.height;
      this.cache.fit_budget(bitmap.width, bitmap.height);
    }

    show() {
      const { column, row } = this.controller;
      const frame = this.controller.frame_of(column, row);
      this.wanted = frame;
      this.root.dataset.column = column;
      this.root.dataset.row = row;
      this.root.dataset.frame = frame;
      this.status.textContent = this.linear
        ? `frame ${column + 1} of ${this.grid.columns}`
        : `pan ${degrees(this.controller.pan_of(column))}  tilt ${degrees(this.controller.tilt_of(row))}  ` +
          `row ${row + 1} of ${this.grid.rows}  column ${column + 1} of ${this.grid.columns}`;
      if (frame >= this.movie.samples.length) {
        this.draw_blank('This view is not in the movie');
      } else {
        const ready = this.cache.get(frame);
        if (ready) {
          this.draw(frame, ready);
        } else {
          this.cache.request(frame).then(
            (bitmap) => { if (this.wanted === frame) this.draw(frame, bitmap); },
            (error) => {
              this.message.textContent = `A view cannot be shown: ${reason_of(error)}.`;
              this.message.hidden = false;
              if (this.wanted === frame) this.draw_blank('This view cannot be decoded');
            });
        }
      }
      this.cache.prefetch(this.controller.views_near(this.cache.capacity)
        .map((v) => this.controller.frame_of(v.column, v.row)));
    }

    draw(frame, bitmap) {
      const context = this.canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0, this.canvas.width, this.canvas.height);
      this.root.dataset.shownFrame = frame;
    }

    draw_blank(text) {
      const context = this.canvas.getContext('2d');
      context.fillStyle = '#333';
      context.fillRect(0, 0, this.canvas.width, this.canvas.height);
      context.fillStyle = '#ddd';
      context.font = '14px sans-serif';
      context.textAlign = 'center';
      context.fillText(text, this.canvas.width / 2, this.canvas.height / 2, this.canvas.width - 16);
      this.root.dataset.shownFrame = 'none';
    }

    listen() {
      let drag = null;
      const canvas = this.canvas;
      canvas.addEventListener('pointerdown', (event) => {
        this.stop_spin();
        drag = { id: event.pointerId, x: event.clientX, y: event.clientY,
          start: { column: this.controller.column, row: this.controller.row } };
        try {
          canvas.setPointerCapture(event.pointerId);
        } catch (error) {
          // A pointer the browser no longer tracks: the drag then ends when it leaves the canvas.
        }
        canvas.focus();
        event.preventDefault();
      });
      canvas.addEventListener('pointermove', (event) => {
        if (!drag || event.pointerId !== drag.id) return;
        const steps = gyrolume.drag_steps(event.clientX - drag.x, event.clientY - drag.y,
          canvas.clientWidth, canvas.clientHeight, this.grid);
        this.turn(() => this.controller.step_from(drag.start, steps.columns, steps.rows));
      });
      const end = (event) => { if (drag && event.pointerId === drag.id) drag = null; };
      canvas.addEventListener('pointerup', end);
      canvas.addEventListener('pointercancel', end);
      const keys = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
      canvas.addEventListener('keydown', (event) => {
        if (keys[event.key]) {
          this.stop_spin();
          this.turn(() => this.controller.step(...keys[event.key]));
        } else if (event.key === ' ') {
          this.toggle_spin();
        } else {
          return;
        }
        event.preventDefault();
      });
      this.spin_button.addEventListener('click', () => this.toggle_spin());
    }

    turn(move) {
      const before = this.controller.view_index();
      move();
      if (this.controller.view_index() !== before) this.show();
    }

    toggle_spin() {
      if (this.spin_timer) {
        this.stop_spin();
        return;
      }
      const seconds = this.movie.time_scale > 0 ? this.movie.frame_duration / this.movie.time_scale : 0;
      const period = Math.min(Math.max(seconds * 1000 || 100, spin_bounds_ms[0]), spin_bounds_ms[1]);
      let direction = 1;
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

  // Opens `bytes` in a player inside `root`; every fault ends as a message in the page.
  function start_player(root, bytes, name) {
    const instance = new player(root, name);
    instance.open(bytes);
    return instance;
  }

  // The page written by `gyrolume view`: the movie travels inside it as base64.
  function start_embedded_player() {
    const root = document.getElementById('gyrolume-player');
    const data = document.getElementById('gyrolume-movie');
    const name = root.dataset.movieName || 'movie';
    let bytes;
    try {
      bytes = base64_bytes(data ? data.textContent : '');
    } catch (error) {
      new player(root, name).fail(new Error('the movie inside this page is damaged (its base64 text does not decode)'));
      return;
    }
    start_player(root, bytes, name);
  }

  gyrolume.start_player = start_player;
  gyrolume.start_embedded_player = start_embedded_player;
})(globalThis.gyrolume = globalThis.gyrolume || {});
