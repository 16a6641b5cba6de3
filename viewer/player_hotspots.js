// Hotspots: for each a focusable marker over the picture, placed in every view and zoom from the
// description's places (x, y in the frame's pixels and whether it shows, for each view), hidden
// where the object covers it, named by its label; choosing one fires hotspot-click.
'use strict';
(function (gyrolume) {
  // A link that runs nothing: http or https, or relative to the page.
  const safe_link = (link) => /^(https?:\/\/|[^:/?#]*([/?#]|$))/i.test(link) && !/[\s\\]/.test(link);

  // The description's hotspots, every field checked; null without any.
  function check_hotspots(hotspots) {
    if (hotspots === undefined) return null;
    const refuse = (field, value, wanted) => {
      throw new gyrolume.description_error(`${field} is ${gyrolume.shown(value)}, not ${wanted}`);
    };
    const object = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
    if (!object(hotspots) || !Array.isArray(hotspots.spots)) refuse('hotspots', hotspots, 'an object with a list of spots');
    for (const side of ['width', 'height']) {
      if (!Number.isInteger(hotspots[side]) || hotspots[side] < 1) refuse(`hotspots.${side}`, hotspots[side], 'a number of pixels');
    }
    const spots = hotspots.spots.map((spot, i) => {
      const field = `hotspots.spots[${i}]`;
      if (!object(spot)) refuse(field, spot, 'a hotspot');
      for (const name of ['id', 'label']) {
        if (typeof spot[name] !== 'string' || !spot[name]) refuse(`${field}.${name}`, spot[name], 'a text');
      }
      if (spot.link !== null && !(typeof spot.link === 'string' && safe_link(spot.link))) {
        refuse(`${field}.link`, spot.link, 'an http, https or relative link');
      }
      const { places } = spot;
      if (!Array.isArray(places) || places.length % 3 || !places.every(Number.isFinite)) {
        refuse(`${field}.places`, places, 'x, y and 1 or 0 for each view');
      }
      return { id: spot.id, label: spot.label, link: spot.link, places };
    });
    return { width: hotspots.width, height: hotspots.height, spots };
  }

  gyrolume.player.add_part(class {
    // The markers, made once for the node's grid; a hotspot of another count of views is said and left out.
    make_hotspots(hotspots) {
      const views = this.grid.rows * this.grid.columns;
      const layer = document.createElement('div');
      layer.className = 'gyrolume-hotspots';
      for (const spot of hotspots.spots) {
        if (spot.places.length !== 3 * views) {
          gyrolume.say(`hotspot ${gyrolume.shown(spot.id)} has places for ${spot.places.length / 3} views, not ${views}; not shown`);
          continue;
        }
        const marker = document.createElement(spot.link ? 'a' : 'button');
        if (spot.link) marker.href = spot.link;
        else marker.type = 'button';
        marker.className = 'gyrolume-hotspot';
        marker.setAttribute('aria-label', spot.label);
        marker.dataset.id = spot.id;
        const label = document.createElement('span');
        label.className = 'gyrolume-hotspot-label';
        label.textContent = spot.label;
        marker.append(label);
        marker.places = spot.places;
        // Enter on a focused marker clicks it too; a page that handles the event may keep its link from being followed.
        marker.addEventListener('click', (event) => {
          const detail = { id: spot.id, label: spot.label, link: spot.link };
          if (!this.root.dispatchEvent(new CustomEvent('hotspot-click', { detail, bubbles: true, cancelable: true }))) {
            event.preventDefault();
          }
        });
        layer.append(marker);
      }
      this.hotspot_layer = layer;
    }

    // Each marker where its place in the view shown falls on the canvas at the zoom, or hidden.
    place_hotspots() {
      const hotspots = this.model && this.model.hotspots;
      if (!hotspots || this.linear || !this.controller) return;
      if (!this.hotspot_layer) this.make_hotspots(hotspots);
      const layer = this.hotspot_layer;
      if (layer.previousElementSibling !== this.canvas) this.canvas.after(layer);
      const width = this.canvas.clientWidth, height = this.canvas.clientHeight;
      Object.assign(layer.style, { left: `${this.canvas.offsetLeft}px`, top: `${this.canvas.offsetTop}px`,
        width: `${width}px`, height: `${height}px` });
      const at = 3 * this.controller.view_index();
      const { sx, sy, sw, sh } = gyrolume.source_rect(this.zoom, hotspots.width, hotspots.height);
      for (const marker of layer.children) {
        const places = marker.places;
        const x = (places[at] - sx) / sw * width, y = (places[at + 1] - sy) / sh * height;
        marker.hidden = !places[at + 2] || !(x >= 0 && y >= 0 && x <= width && y <= height);
        marker.style.left = `${x}px`;
        marker.style.top = `${y}px`;
      }
    }
  });

  Object.assign(gyrolume, { check_hotspots });
})(globalThis.gyrolume ||= {});
