// The player: its parts in the page, its nodes, the spin; player_*.js add the rest. Nothing may throw uncaught.
'use strict';
(function (gyrolume) {
  const spin_bounds_ms = [40, 500];

  function element(tag, class_name, text, properties) {
    const node = document.createElement(tag);
    if (class_name) node.className = class_name;
    if (text !== undefined) node.textContent = text;
    return Object.assign(node, properties);
  }

  function button(class_name, text, label) {
    const node = element('button', class_name, text, { type: 'button', title: label });
    node.setAttribute('aria-label', label);
    return node;
  }

  function reason_of(error) {
    if (gyrolume.movie_error && error instanceof gyrolume.movie_error) return `${error.reason} (at byte ${error.offset})`;
    return error && error.message ? error.message : String(error);
  }

  // Attributes, or data- attributes.
  function options_of(root) {
    const read = (name) => {
      const value = root.getAttribute(name);
      return value === null ? root.getAttribute(`data-${name}`) : value;
    };
    const flag = (name) => { const value = read(name); return value !== null && value !== 'false'; };
    // Within [min, max], or said; 0: the default.
    const number = (name, fallback, min, max, unit) => {
      const text = read(name);
      if (text === null) return fallback;
      if (gyrolume.number_of(text) === 0) return 0;
      const kept = gyrolume.within(text, min, max, name, unit);
      return kept === null ? fallback : kept;
    };
    // One of `choices` (the first two named), else `fallback`, said.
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
      spin_speed: number('spin-speed', 0, 1000 / spin_bounds_ms[1], 1000 / spin_bounds_ms[0], ' views a second'),
      spin_direction: /^(-1|left)$/.test(one_of('spin-direction', ['left', 'right', '1', '-1'], 'right')) ? -1 : 1,
      resume_after: number('resume-after', 0, 0, 86400, ' seconds'),  // 0: never
      hint: read('hint') !== 'false',
      // Cooperative: the page keeps the plain wheel and vertical swipes over one row.
      gestures: one_of('gestures', ['cooperative', 'greedy'], root.classList.contains('gyrolume-page') ? 'greedy' : 'cooperative'),
      cache_bytes,  // as written; the frame cache reads it
    };
  }

  // A movie is what page_model makes.

  class player {
    constructor(root, name, options = options_of(root)) {
      this.root = root;
      this.name = name;
      this.options = options;
      this.zoom = { scale: 1, x: 0.5, y: 0.5 };
      this.max_zoom = 1;
      root.classList.add('gyrolume-player');
      root.dataset.state = 'loading';
      root.gyrolume = this;
      // The view the page painted stays until the canvas replaces it.
      this.placeholder = root.querySelector('.gyrolume-first-view');
      if (this.placeholder) this.placeholder.draggable = false;
      this.stage = root.querySelector('.gyrolume-stage') || element('div', 'gyrolume-stage');
      if (!this.stage.parentNode) {
        if (this.placeholder) this.placeholder.replaceWith(this.stage);
        root.append(this.stage);
        if (this.placeholder) this.stage.append(this.placeholder);
      }
      // Out of the layout until it has its size, lest the page move.
      this.canvas = element('canvas', 'gyrolume-view', undefined, { tabIndex: 0, hidden: true });
      this.canvas.setAttribute('aria-label',
        'Object movie: drag, swipe or use the arrow keys to turn it; the wheel, a pinch or + and - zoom');
      this.loading = this.stage.querySelector('.gyrolume-loading') || element('progress', 'gyrolume-loading');
      this.loading.setAttribute('aria-label', 'Loading the movie');
      this.pending = element('div', 'gyrolume-pending', undefined, { hidden: true, title: 'Loading this view' });
      this.hint = element('div', 'gyrolume-hint', undefined, { hidden: true });
      this.hint.append(element('span', 'gyrolume-hint-sign', '360\u00b0'), element('span', '', matchMedia('(pointer: coarse)').matches ? 'swipe to turn' : 'drag to turn'));
      this.wheel_hint = element('div', 'gyrolume-wheel-hint', 'Ctrl + scroll to zoom', { hidden: true });
      this.stage.append(this.loading, this.pending, this.hint, this.wheel_hint);
      // The box the page gave stays.
      const width = +root.getAttribute('width'), height = +root.getAttribute('height');
      if (!root.classList.contains('gyrolume-page') && width > 0 && height > 0 && getComputedStyle(this.stage).aspectRatio === 'auto') {
        this.stage.style.aspectRatio = `${width} / ${height}`;
      }
      this.reserved = getComputedStyle(this.stage).aspectRatio !== 'auto';
      if (!this.placeholder) this.stage.prepend(this.canvas);
      this.nodes = element('select', 'gyrolume-nodes', undefined, { hidden: true });
      this.nodes.setAttribute('aria-label', 'Node');
      this.status = element('p', 'gyrolume-status', 'Opening the movie\u2026');
      // Spoken once a view settles.
      this.live = element('p', 'gyrolume-live');
      this.live.setAttribute('aria-live', 'polite');
      this.button_of = {};
      for (const [name, action] of Object.entries(gyrolume.player_actions)) {
        if (action.button) this.button_of[name] = button(...action.button);
      }
      this.buttons = Object.values(this.button_of);
      this.button_of.spin.setAttribute('aria-pressed', 'false');
      this.button_of.fullscreen.hidden = !(root.requestFullscreen && document.fullscreenEnabled);
      for (const b of this.buttons) b.disabled = true;
      this.note = element('p', 'gyrolume-note', undefined, { hidden: true });
      this.message = element('p', 'gyrolume-message', undefined, { hidden: true });
      this.message.setAttribute('role', 'alert');
      // Perhaps held by the page already, lest the picture move.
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
      console.error(`gyrolume-player: ${this.name}: ${reason_of(error)}`);
      this.stop_spin();
      this.root.dataset.state = 'error';
      this.tell(`This movie cannot be shown: ${reason_of(error)}.`);
      this.drop_placeholder();
      this.stage.hidden = true;
      this.controls.hidden = true;
    }

    tell(text) {
      this.message.textContent = text;
      this.message.hidden = false;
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
            this.nodes.append(element('option', '', node.panorama ? `${node.name} (panorama)` : node.name, { value: String(index) }));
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

    // A panorama gets a message, the other nodes still offered.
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
        // The smallest size filling the box at the screen's density, else the largest not for zoom.
        const ratio = window.devicePixelRatio || 1;
        const sizes = (this.model.sizes || []).map((size, i) => ({ ...size, i }));
        const shown = sizes.filter((size) => !size.zoom);
        const fills = shown.find((size) => size.width >= this.stage.clientWidth * ratio) || shown[shown.length - 1];
        this.size = fills ? fills.i : -1;
        this.zoom_size = sizes.length && sizes[sizes.length - 1].zoom ? sizes.length - 1 : -1;
        this.cache = new gyrolume.frame_cache((frame) => this.model.load(node.first_frame + frame, this.size), node.frame_count,
          (count) => {
            this.root.dataset.decoded = count;
            this.root.dataset.decodes = this.cache ? this.cache.decode_count : 0;
          },
          gyrolume.cache_budget(this.options.cache_bytes, this.model.cache_bytes));
        Object.assign(this.root.dataset, { cacheBytes: this.cache.budget_bytes, kind: grid.kind,
          columns: grid.columns, rows: grid.rows, wraps: this.controller.wraps });
        await this.first_frame();
        if (this.opened !== index) return;
        this.stage.hidden = false;
        this.controls.hidden = false;
        this.loading.remove();
        Object.assign(this.root.dataset, { state: 'ready', readyAt: performance.now() });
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

    // A spin stops, perhaps to resume when idle.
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
      // Without a speed of its own, the movie's frame rate.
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
      this.spinning(true);
    }

    stop_spin() {
      if (!this.spin_timer) return;
      clearInterval(this.spin_timer);
      this.spin_timer = null;
      this.spinning(false);
    }

    spinning(on) {
      this.button_of.spin.setAttribute('aria-pressed', on);
      this.root.dataset.spinning = on;
    }

    // Adds the methods of a part's class.
    static add_part(part) {
      for (const name of Object.getOwnPropertyNames(part.prototype)) {
        if (name !== 'constructor') Object.defineProperty(player.prototype, name, Object.getOwnPropertyDescriptor(part.prototype, name));
      }
    }
  }

  Object.assign(gyrolume, { player, options_of, reason_of });
})(globalThis.gyrolume ||= {});
