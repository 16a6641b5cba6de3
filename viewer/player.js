// The player: a canvas that turns the object as the user drags, swipes, presses arrow keys or lets
// it spin, and zooms by wheel, pinch, double-click and keys; it fills its box at the screen's pixel
// density, shows progress while it loads and a hint before first use, glides on after a fast drag,
// and reports every movie it cannot show in the page. Nothing here may leave an exception uncaught.
// This file holds the player's element and its parts in the page, the opening of a movie's nodes
// and the spin; its other parts add their methods: the view (player_view.js), the drawing
// (player_drawing.js), the input (player_input.js) and the loading (player_loading.js).
'use strict';
(function (gyrolume) {
  const spin_bounds_ms = [40, 500];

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
    // Within [min, max], or said; 0 stands for the default.
    const number = (name, fallback, min, max, unit) => {
      const text = read(name);
      if (text === null) return fallback;
      if (gyrolume.number_of(text) === 0) return 0;
      const kept = gyrolume.within(text, min, max, name, unit);
      return kept === null ? fallback : kept;
    };
    // One of `choices` (the first two are said), or `fallback`, said.
    const one_of = (name, choices, fallback) => {
      const text = read(name);
      if (text === null || choices.includes(text)) return text === null ? fallback : text;
      gyrolume.say(`${name} is ${gyrolume.shown(text)}, not ${choices[0]} or ${choices[1]}; using ${fallback}`);
      return fallback;
    };
    const cache_bytes = read('cache-bytes');
    if (cache_bytes !== null && gyrolume.written_bytes(cache_bytes) === null) {
      gyrolume.say(`cache-bytes is ${gyrolume.shown(cache_bytes)}, not a number of bytes; using the default`);
    }
    return {
      reverse: flag('reverse'),
      autospin: flag('autospin'),
      // Views a second the spin's timer keeps; 0: the movie's own frame rate.
      spin_speed: number('spin-speed', 0, 1000 / spin_bounds_ms[1], 1000 / spin_bounds_ms[0], ' views a second'),
      spin_direction: /^(-1|left)$/.test(one_of('spin-direction', ['left', 'right', '1', '-1'], 'right')) ? -1 : 1,
      resume_after: number('resume-after', 0, 0, 86400, ' seconds'),  // idle before the spin resumes; 0: never
      hint: read('hint') !== 'false',
      // Cooperative: the page keeps its plain wheel, and vertical swipes over one row; greedy: the player.
      gestures: one_of('gestures', ['cooperative', 'greedy'], root.classList.contains('gyrolume-page') ? 'greedy' : 'cooperative'),
      cache_bytes,  // as the page's author wrote it; the frame cache reads it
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
      // Out of the layout until it has its size: a canvas of the default size that grew would move.
      this.canvas.hidden = true;
      this.canvas.setAttribute('aria-label',
        'Object movie: drag, swipe or use the arrow keys to turn it; the wheel, a pinch or + and - zoom');
      this.loading = this.stage.querySelector('.gyrolume-loading') || element('progress', 'gyrolume-loading');
      this.loading.setAttribute('aria-label', 'Loading the movie');
      this.pending = element('div', 'gyrolume-pending');
      this.pending.title = 'Loading this view';
      this.pending.hidden = true;
      this.hint = element('div', 'gyrolume-hint');
      this.hint.append(element('span', 'gyrolume-hint-sign', '360\u00b0'), element('span', '', matchMedia('(pointer: coarse)').matches ? 'swipe to turn' : 'drag to turn'));
      this.hint.hidden = true;
      this.wheel_hint = element('div', 'gyrolume-wheel-hint', 'Ctrl + scroll to zoom');
      this.wheel_hint.hidden = true;
      this.stage.append(this.loading, this.pending, this.hint, this.wheel_hint);
      // The box the page gave (width and height, or its style) stays; read here where CSS cannot.
      const width = +root.getAttribute('width'), height = +root.getAttribute('height');
      if (!root.classList.contains('gyrolume-page') && width > 0 && height > 0 && getComputedStyle(this.stage).aspectRatio === 'auto') {
        this.stage.style.aspectRatio = `${width} / ${height}`;
      }
      this.reserved = getComputedStyle(this.stage).aspectRatio !== 'auto';
      if (!this.placeholder) this.stage.prepend(this.canvas);
      this.nodes = element('select', 'gyrolume-nodes');
      this.nodes.setAttribute('aria-label', 'Node');
      this.nodes.hidden = true;
      this.status = element('p', 'gyrolume-status', 'Opening the movie\u2026');
      // Spoken only once a view has settled, never at every step of a drag or a spin.
      this.live = element('p', 'gyrolume-live');
      this.live.setAttribute('aria-live', 'polite');
      // A button for each action that has one, in the order of the table of actions.
      this.button_of = {};
      for (const [name, action] of Object.entries(gyrolume.player_actions)) {
        if (action.button) this.button_of[name] = button(...action.button);
      }
      this.buttons = Object.values(this.button_of);
      this.spin_button = this.button_of.spin;
      this.spin_button.setAttribute('aria-pressed', 'false');
      this.fullscreen_button = this.button_of.fullscreen;
      this.fullscreen_button.hidden = !(root.requestFullscreen && document.fullscreenEnabled);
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
      // Out of view, only the frame shown is kept.
      new IntersectionObserver(([seen]) => {
        this.out_of_view = !seen.isIntersecting;
        if (this.cache && this.wanted !== undefined) this.hold_near();
      }).observe(root);
    }

    emit(type, detail) {
      this.root.dispatchEvent(new CustomEvent(type, { detail, bubbles: true }));
    }

    fail(error) {
      if (typeof console !== 'undefined') console.error(`gyrolume-player: ${this.name}: ${reason_of(error)}`);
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
        // The smallest size filling the box at the screen's density, else the largest but the zoom's.
        const ratio = window.devicePixelRatio || 1;
        const sizes = (this.model.sizes || []).map((size, i) => ({ ...size, i }));
        const shown = sizes.filter((size) => !size.zoom);
        const fills = shown.find((size) => size.width >= this.stage.clientWidth * ratio) || shown[shown.length - 1];
        this.size = fills ? fills.i : -1;
        this.zoom_size = sizes.length && sizes[sizes.length - 1].zoom ? sizes.length - 1 : -1;
        this.cache = new gyrolume.frame_cache((frame) => this.model.load(node.first_frame + frame, this.size), node.frame_count,
          (count) => {
            this.root.dataset.decoded = count;
            this.root.dataset.decodes = this.cache ? this.cache.decode_count || 0 : 0;
          },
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
        // No hint where nothing turns.
        if (this.options.hint && !this.touched && grid.columns * grid.rows > 1) this.hint.hidden = false;
        this.emit('ready', { rows: grid.rows, columns: grid.columns });
        if (this.options.autospin && !this.touched) this.start_spin();
      } catch (error) {
        if (this.opened === index) this.fail(error);
      }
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

    // Adds the methods of a part of the player, written as a class of its own.
    static add_part(part) {
      for (const name of Object.getOwnPropertyNames(part.prototype)) {
        if (name !== 'constructor') Object.defineProperty(player.prototype, name, Object.getOwnPropertyDescriptor(part.prototype, name));
      }
    }
  }

  gyrolume.player = player;
  gyrolume.options_of = options_of;
  gyrolume.reason_of = reason_of;
})(globalThis.gyrolume = globalThis.gyrolume || {});
