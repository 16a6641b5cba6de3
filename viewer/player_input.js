// The player's input, each asking one action of a table, so that a key and its button never differ.
'use strict';
(function (gyrolume) {
  const double_tap_ms = 300;
  const wheel_hint_ms = 1500;
  const zoom_step = 1.5;

  function zooming(factor) {
    return (player) => { player.touch(); player.zoom_by(factor); };
  }

  function turning(columns, rows) {
    return (player) => { player.touch(); player.turn(() => player.controller.step(columns, rows)); };
  }

  // A button's label holds its text, for speech input.
  const actions = {
    spin: {
      keys: [' '], button: ['gyrolume-spin', 'Auto-spin', 'Auto-spin (Space)'],
      run(player) {
        const spinning = Boolean(player.spin_timer);
        player.touch();
        if (!spinning) player.start_spin();
      },
    },
    zoom_out: { keys: ['-', '_'], button: ['gyrolume-zoom-out', '\u2212', 'Zoom out (-)'], run: zooming(1 / zoom_step) },
    zoom_in: { keys: ['+', '='], button: ['gyrolume-zoom-in', '+', 'Zoom in (+)'], run: zooming(zoom_step) },
    zoom_reset: {
      keys: ['0'], button: ['gyrolume-zoom-reset', '1:1', '1:1, the whole picture (0)'],
      run(player) { player.touch(); player.zoom_to(1); },
    },
    fullscreen: {
      keys: ['f', 'F'], button: ['gyrolume-fullscreen', 'Fullscreen', 'Fullscreen (f)'],
      run(player) { player.toggle_fullscreen(); },
    },
    turn_left: { keys: ['ArrowLeft'], run: turning(-1, 0) },
    turn_right: { keys: ['ArrowRight'], run: turning(1, 0) },
    tilt_up: { keys: ['ArrowUp'], run: turning(0, -1) },
    tilt_down: { keys: ['ArrowDown'], run: turning(0, 1) },
    // A double-click or tap, at a point.
    toggle_zoom: { keys: [], run(player, client_x, client_y) { player.toggle_zoom(client_x, client_y); } },
  };

  const action_of_key = new Map();
  for (const action of Object.values(actions)) for (const key of action.keys) action_of_key.set(key, action);

  gyrolume.player.add_part(class {
    listen() {
      // The browser's image drag would take the pointer.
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

    // Vertical swipes scroll a cooperative page over a one-row movie, unzoomed.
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
      const fingers = () => {
        const [a, b] = [...pointers.values()];
        return { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      };
      canvas.addEventListener('pointerdown', (event) => {
        if (!this.ready()) return;
        this.touch();
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
        try {
          canvas.setPointerCapture(event.pointerId);
        } catch (error) {
          // No longer tracked: the drag ends when it leaves.
        }
        canvas.focus({ preventScroll: true });
        event.preventDefault();
        if (pointers.size === 2) {
          pinch = { ...fingers(), zoom: this.zoom };
          drag = null;
          return;
        }
        if (pointers.size > 2) return;
        // Zoomed in, a drag moves the picture; with Shift it turns all the same.
        const turning = this.zoom.scale <= 1 || event.shiftKey;
        drag = { id: event.pointerId, x: event.clientX, y: event.clientY, turning, zoom: this.zoom,
          start: { column: this.controller.column, row: this.controller.row }, samples: [] };
        this.root.dataset.dragging = turning ? 'turn' : 'pan';
      });
      canvas.addEventListener('pointermove', (event) => {
        if (!pointers.has(event.pointerId)) return;
        pointers.set(event.pointerId, { x: event.clientX, y: event.clientY });
        if (pinch && pointers.size >= 2) {
          const now = fingers();
          const box = picture();
          const scaled = gyrolume.zoom_about(pinch.zoom, now.distance / pinch.distance,
            (pinch.x - box.left) / box.width, (pinch.y - box.top) / box.height, this.max_zoom);
          this.set_zoom(gyrolume.pan_by(scaled, (now.x - pinch.x) / box.width, (now.y - pinch.y) / box.height, this.max_zoom));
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
          this.set_zoom(gyrolume.pan_by(drag.zoom, dx / box.width, dy / box.height, this.max_zoom));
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
        // A double tap zooms as a double-click does.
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
        // A plain wheel scrolls a page with more than the player; with Ctrl or \u2318 it zooms.
        if (this.options.gestures === 'cooperative' && !event.ctrlKey && !event.metaKey) {
          this.wheel_hint.hidden = false;
          clearTimeout(this.wheel_hint_timer);
          this.wheel_hint_timer = setTimeout(() => { this.wheel_hint.hidden = true; }, wheel_hint_ms);
          return;
        }
        this.wheel_hint.hidden = true;
        event.preventDefault();
        this.touch();
        // Lines and pages as pixels; a trackpad's pinch comes with Ctrl, in finer steps.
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
        this.root.requestFullscreen().catch((error) => this.tell(`Fullscreen is not allowed here: ${gyrolume.reason_of(error)}.`));
      }
    }
  });

  gyrolume.player_actions = actions;
})(globalThis.gyrolume ||= {});
