// The player's input: pointers (drag, pinch, double tap), the wheel, keys and buttons. What each
// asks of the player is one action of a single table, so that a key and its button never differ.
'use strict';
(function (gyrolume) {
  const double_tap_ms = 300;
  const wheel_hint_ms = 1500;
  const zoom_step = 1.5;

  // Every action: the keys that run it and its button ([class, text, label]), if it has them. The
  // buttons stand in the table's order. A label (the button's name and tooltip) holds the text the
  // button shows, so that speech input reaches it by what it shows.
  const actions = {
    spin: {
      keys: [' '], button: ['gyrolume-spin', 'Auto-spin', 'Auto-spin (Space)'],
      run(player) {
        const spinning = Boolean(player.spin_timer);
        player.touch();
        if (!spinning) player.start_spin();
      },
    },
    zoom_out: {
      keys: ['-', '_'], button: ['gyrolume-zoom-out', '\u2212', 'Zoom out (-)'],
      run(player) { player.touch(); player.zoom_by(1 / zoom_step); },
    },
    zoom_in: {
      keys: ['+', '='], button: ['gyrolume-zoom-in', '+', 'Zoom in (+)'],
      run(player) { player.touch(); player.zoom_by(zoom_step); },
    },
    zoom_reset: {
      keys: ['0'], button: ['gyrolume-zoom-reset', '1:1', '1:1, the whole picture (0)'],
      run(player) { player.touch(); player.zoom_to(1); },
    },
    fullscreen: {
      keys: ['f', 'F'], button: ['gyrolume-fullscreen', 'Fullscreen', 'Fullscreen (f)'],
      run(player) { player.toggle_fullscreen(); },
    },
    turn_left: { keys: ['ArrowLeft'], run(player) { player.touch(); player.turn(() => player.controller.step(-1, 0)); } },
    turn_right: { keys: ['ArrowRight'], run(player) { player.touch(); player.turn(() => player.controller.step(1, 0)); } },
    tilt_up: { keys: ['ArrowUp'], run(player) { player.touch(); player.turn(() => player.controller.step(0, -1)); } },
    tilt_down: { keys: ['ArrowDown'], run(player) { player.touch(); player.turn(() => player.controller.step(0, 1)); } },
    // A double-click or a double tap, at a point of the page.
    toggle_zoom: { keys: [], run(player, client_x, client_y) { player.toggle_zoom(client_x, client_y); } },
  };

  const action_of_key = new Map();
  for (const action of Object.values(actions)) for (const key of action.keys) action_of_key.set(key, action);

  gyrolume.player.add_part(class {
    listen() {
      // The browser's own image drag and selection would take the pointer from the player.
      this.root.addEventListener('dragstart', (event) => event.preventDefault());
      this.listen_to_pointers();
      this.listen_to_wheel();
      this.listen_to_keys();
      for (const [name, b] of Object.entries(this.button_of)) b.addEventListener('click', () => actions[name].run(this));
      document.addEventListener('fullscreenchange', () => {
        this.root.dataset.fullscreen = document.fullscreenElement === this.root;
        this.layout();
      });
    }

    ready() {
      return this.root.dataset.state === 'ready';
    }

    // Vertical swipes scroll a cooperative page over a one-row movie, unzoomed; elsewhere the player takes all.
    touch_action() {
      const free = this.options.gestures === 'cooperative' && this.grid && this.grid.rows === 1 && this.zoom.scale <= 1;
      this.canvas.style.touchAction = free ? 'pan-y' : 'none';
    }

    listen_to_pointers() {
      const canvas = this.canvas;
      const pointers = new Map();
      let drag = null;
      let pinch = null;
      let last_tap = null;
      const direction = () => (this.options.reverse ? -1 : 1);
      const picture = () => canvas.getBoundingClientRect();
      canvas.addEventListener('pointerdown', (event) => {
        if (!this.ready()) return;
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
            actions.toggle_zoom.run(this, event.clientX, event.clientY);
            last_tap = null;
          } else {
            last_tap = event.timeStamp;
          }
        }
      };
      canvas.addEventListener('pointerup', end);
      canvas.addEventListener('pointercancel', end);
      canvas.addEventListener('dblclick', (event) => {
        if (this.ready() && !event.sourceCapabilities?.firesTouchEvents) actions.toggle_zoom.run(this, event.clientX, event.clientY);
      });
    }

    listen_to_wheel() {
      this.canvas.addEventListener('wheel', (event) => {
        if (!this.ready()) return;
        // A plain wheel scrolls a page with more than the player; Ctrl or \u2318 held zooms.
        if (this.options.gestures === 'cooperative' && !event.ctrlKey && !event.metaKey) {
          this.wheel_hint.hidden = false;
          clearTimeout(this.wheel_hint_timer);
          this.wheel_hint_timer = setTimeout(() => { this.wheel_hint.hidden = true; }, wheel_hint_ms);
          return;
        }
        this.wheel_hint.hidden = true;
        event.preventDefault();
        this.touch();
        // Lines and pages as pixels; a trackpad's pinch arrives as a wheel with Ctrl held, in finer steps.
        const pixels = event.deltaY * (event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1);
        this.zoom_by(Math.exp(-pixels * (event.ctrlKey ? 0.01 : 0.002)), event.clientX, event.clientY);
      }, { passive: false });
    }

    listen_to_keys() {
      this.canvas.addEventListener('keydown', (event) => {
        if (!this.ready() || event.ctrlKey || event.metaKey || event.altKey) return;
        const action = action_of_key.get(event.key);
        if (!action) return;
        action.run(this);
        event.preventDefault();
      });
    }

    toggle_fullscreen() {
      if (document.fullscreenElement === this.root) {
        document.exitFullscreen().catch(() => {});
      } else if (this.root.requestFullscreen) {
        this.root.requestFullscreen().catch((error) => {
          this.message.textContent = `Fullscreen is not allowed here: ${gyrolume.reason_of(error)}.`;
          this.message.hidden = false;
        });
      }
    }
  });

  gyrolume.player_actions = actions;
})(globalThis.gyrolume = globalThis.gyrolume || {});
