// The player's loading.
'use strict';
(function (gyrolume) {
  gyrolume.player.add_part(class {
    // It tells the frames' size: a stereo pair's double width shows whole.
    async first_frame() {
      const first = Math.min(this.controller.frame_of(this.controller.column, this.controller.row),
        this.node.frame_count - 1);
      // The view the page painted is decoded already.
      let bitmap = null;
      if (this.placeholder && Number(this.placeholder.dataset.frame) === this.node.first_frame + first) {
        try {
          await this.placeholder.decode();
          bitmap = await gyrolume.bitmap_of(this.placeholder);
          this.cache.adopt(first, bitmap);
        } catch (error) {
          bitmap = null;  // the cache decodes it itself
        }
      }
      if (!bitmap) bitmap = await this.cache.request(first);
      this.frame_width = bitmap.width;
      this.frame_height = bitmap.height;
      Object.assign(this.root.dataset, { frameWidth: bitmap.width, frameHeight: bitmap.height });
      this.cache.fit_budget(bitmap.width, bitmap.height);
      this.root.dataset.capacity = this.cache.capacity;
    }
  });

  function base64_bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Each frame in the page as base64 (the initial view's in `first_view`) or in a file under `base`.
  function page_model(description, embedded, base, first_view) {
    const model = gyrolume.check_description(description);
    model.hotspots = gyrolume.check_hotspots(description.hotspots);
    // `size`: an index into sizes; none: `file`.
    model.load = async (frame, size) => {
      const about = model.frames[frame];
      if (!about) throw new Error(`frame ${frame} is not in this page`);
      if (about.file) return new URL(about.files && size >= 0 ? about.files[size] : about.file, base).href;
      const holder = embedded && embedded[frame];
      if (!holder) throw new Error(`frame ${frame} is not in this page`);
      const text = holder.hasAttribute('data-in-first-view') && first_view ? first_view.split(',')[1] : holder.textContent;
      return new Blob([base64_bytes(text)], { type: about.type });
    };
    return model;
  }

  // A page that `gyrolume view` wrote.
  function start_page_player() {
    const root = document.getElementById('gyrolume-player');
    const painted = root.querySelector('.gyrolume-first-view');
    const first_view = painted ? painted.getAttribute('src') : null;
    const instance = new gyrolume.player(root, root.dataset.movieName || 'movie');
    let description;
    try {
      description = JSON.parse(document.getElementById('gyrolume-movie').textContent);
    } catch (error) {
      instance.fail(new Error('the description of the movie inside this page is damaged'));
      return instance;
    }
    try {
      instance.open(page_model(description, document.getElementsByClassName('gyrolume-frame'), document.baseURI, first_view));
    } catch (error) {
      instance.fail(error);
    }
    return instance;
  }

  Object.assign(gyrolume, { page_model, start_page_player });
})(globalThis.gyrolume ||= {});
