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

  // The movie as the player shows it: its nodes, each an object grid (or null for a linear movie)
  // over its run of frames, and load(frame), a promise of a frame's picture as a Blob.
  //   { nodes: [{ name, panorama, grid, first_frame, frame_count, frame_seconds }], initial_node, load }

  class player {
    constructor(root, name) {
      this.root = root;
      this.name = name;
      root.classList.add('gyrolume-player');
      root.dataset.state = 'loading';
      this.title = root.querySelector('.gyrolume-title') || element('h1', 'gyrolume-title', name);
      // The initial view that the page painted while it loaded stays until the canvas replaces it.
      this.placeholder = root.querySelector('.gyrolume-first-view');
      this.canvas = element('canvas', 'gyrolume-view');
      this.canvas.tabIndex = 0;
      this.canvas.width = 320;
      this.canvas.height = 240;
      this.canvas.setAttribute('aria-label', 'Object movie: drag, swipe or use the arrow keys to turn it');
      this.nodes = element('select', 'gyrolume-nodes');
      this.nodes.setAttribute('aria-label', 'Node');
      this.nodes.hidden = true;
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
      // Around the painted view, not over it, so that it stays where it is.
      const view = this.placeholder || this.canvas;
      if (!this.placeholder) root.replaceChildren(this.title, view);
      view.before(this.nodes);
      view.after(this.controls, this.note, this.message);
      this.listen();
    }

    fail(error) {
      this.stop_spin();
      this.root.dataset.state = 'error';
      this.message.textContent = `This movie cannot be shown: ${reason_of(error)}.`;
      this.message.hidden = false;
      this.drop_placeholder();
      this.canvas.hidden = true;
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
          (count) => { this.root.dataset.decoded = count; });
        this.root.dataset.kind = grid.kind;
        this.root.dataset.columns = grid.columns;
        this.root.dataset.rows = grid.rows;
        this.root.dataset.wraps = this.controller.wraps;
        await this.size_canvas();
        if (this.opened !== index) return;
        this.canvas.hidden = false;
        this.controls.hidden = false;
        this.root.dataset.state = 'ready';
        this.root.dataset.readyAt = performance.now();
        this.spin_button.disabled = false;
        this.show();
      } catch (error) {
        if (this.opened === index) this.fail(error);
      }
    }

    // The canvas takes the size of the decoded frames: a stereo pair's double width shows whole.
    async size_canvas() {
      const first = Math.min(this.controller.frame_of(this.controller.column, this.controller.row),
        this.node.frame_count - 1);
      // The view the page painted while it loaded is decoded already.
      let bitmap = null;
      if (this.placeholder && Number(this.placeholder.dataset.frame) === this.node.first_frame + first) {
        try {
          bitmap = await createImageBitmap(this.placeholder, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
          this.cache.adopt(first, bitmap);
        } catch (error) {
          bitmap = null;  // not decodable after all: the cache decodes the frame itself
        }
      }
      if (!bitmap) bitmap = await this.cache.request(first);
      this.canvas.width = bitmap.width;
      this.canvas.height = bitmap.height;
      this.cache.fit_budget(bitmap.width, bitmap.height);
      this.root.dataset.capacity = this.cache.capacity;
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
      if (frame >= this.node.frame_count) {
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
      this.drop_placeholder();
      const context = this.canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0, this.canvas.width, this.canvas.height);
      this.root.dataset.shownFrame = frame;
    }

    draw_blank(text) {
      this.drop_placeholder();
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
        if (this.root.dataset.state !== 'ready') return;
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
        if (this.root.dataset.state !== 'ready') return;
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
      const seconds = this.node.frame_seconds;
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

  // The model of a movie file read here, as viewer/index.html plays it: Photo-JPEG and PNG frames only.
  function model_of_movie(bytes) {
    const movie = gyrolume.read_movie(bytes);
    const grid = gyrolume.read_object_grid(bytes, movie);
    const codec = gyrolume.image_type_of(movie.description.codec);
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
    const instance = new player(root, name);
    let model;
    try {
      model = model_of_movie(bytes);
    } catch (error) {
      instance.fail(error);
      return instance;
    }
    instance.open(model);
    return instance;
  }

  // The page that `gyrolume view` writes: the movie's description in #gyrolume-movie, and each frame
  // either inside the page as base64 or, in a web folder, in a file of its own fetched when needed.
  function start_page_player() {
    const root = document.getElementById('gyrolume-player');
    const name = root.dataset.movieName || 'movie';
    const instance = new player(root, name);
    let model;
    try {
      model = JSON.parse(document.getElementById('gyrolume-movie').textContent);
    } catch (error) {
      instance.fail(new Error('the description of the movie inside this page is damaged'));
      return instance;
    }
    const embedded = document.getElementsByClassName('gyrolume-frame');
    model.load = async (frame) => {
      const about = model.frames[frame];
      if (!about) throw new Error(`frame ${frame} is not in this page`);
      if (about.file) {
        const response = await fetch(about.file);
        if (!response.ok) throw new Error(`${about.file}: ${response.status} ${response.statusText}`);
        return new Blob([await response.arrayBuffer()], { type: about.type });
      }
      if (!embedded[frame]) throw new Error(`frame ${frame} is not in this page`);
      return new Blob([base64_bytes(embedded[frame].textContent)], { type: about.type });
    };
    instance.open(model);
    return instance;
  }

  gyrolume.start_player = start_player;
  gyrolume.start_page_player = start_page_player;
})(globalThis.gyrolume = globalThis.gyrolume || {});
