// <gyrolume-player src="movie.json">, as many as a page likes; or a JSON script inside it.
'use strict';
(function (gyrolume) {
  if (typeof customElements === 'undefined' || customElements.get('gyrolume-player')) return;

  function served_only(source) {
    return new Error(`this page was opened from the disk, and a browser reads the movie\u2019s description ` +
      `(${source}) only from a web server. Serve the folder, for example with \u201cpython3 -m http.server\u201d ` +
      'run in it, and open http://localhost:8000/ in the browser');
  }

  async function description_of(element) {
    const inline = element.querySelector('script[type="application/json"]');
    if (inline) return { model: JSON.parse(inline.textContent), base: document.baseURI };
    const source = element.getAttribute('src');
    if (!source) throw new Error('the player names no movie: give it src="movie.json"');
    const url = new URL(source, document.baseURI);
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      if (url.protocol === 'file:') throw served_only(source);
      throw new Error(`${source} cannot be fetched: ${error.message}`);
    }
    if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
    return { model: await response.json(), base: url.href };
  }

  class player_element extends HTMLElement {
    connectedCallback() {
      // In the page's head, its content is not parsed yet.
      if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', () => this.connectedCallback(), { once: true });
        return;
      }
      if (this.player || !this.isConnected) return;
      // Loaded a window's height from view, unless loading="eager".
      if (this.getAttribute('loading') !== 'eager' && !this.near) {
        const watch = new IntersectionObserver(([seen]) => {
          if (!seen.isIntersecting) return;
          watch.disconnect();
          this.near = true;
          this.connectedCallback();
        }, { rootMargin: '100% 0px' });
        watch.observe(this);
        return;
      }
      const title = this.getAttribute('name') || this.dataset.movieName || this.getAttribute('src') || 'movie';
      this.player = new gyrolume.player(this, title);
      description_of(this).then(({ model, base }) => gyrolume.page_model(model, null, base)).then(
        (model) => this.player.open(model),
        (error) => this.player.fail(error instanceof SyntaxError ? new Error('the movie\u2019s description is damaged') : error));
    }

    play() { this.player?.start_spin(); }
    stop() { this.player?.stop_spin(); }
    goTo(row, column) { this.player?.go_to(row, column, 'goTo'); }
    zoomTo(scale) { this.player?.zoom_to(scale, 'zoomTo'); }
    get view() {
      const c = this.player?.controller;
      return c ? { row: c.row, column: c.column } : null;
    }
    get zoom() { return this.player ? this.player.zoom.scale : 1; }
  }

  customElements.define('gyrolume-player', player_element);
})(globalThis.gyrolume ||= {});
