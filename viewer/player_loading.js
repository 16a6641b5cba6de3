// The player's loading: the first frame, which tells the frames' size; a page's description of a
// movie made playable (frames inside the page or in files beside it); and the start of the player
// of a page that gyrolume view wrote (a movie file read here is movie_player.js's). The frames' decoding and keeping is frame_cache.js's.
'use strict';
(function (gyrolume) {
  gyrolume.player.add_part(class {
    // The first frame shown tells the frames' size: a stereo pair's double width shows whole.
    async first_frame() {
      const first = Math.min(this.controller.frame_of(this.controller.column, this.controller.row),
        this.node.frame_count - 1);
      // The view the page painted while it loaded is decoded already.
      let bitmap = null;
      if (this.placeholder && Number(this.placeholder.dataset.frame) === this.node.first_frame + first) {
        try {
          await this.placeholder.decode();
          bitmap = await createImageBitmap(this.placeholder, { colorSpaceConversion: 'default', premultiplyAlpha: 'none' });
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
  });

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
  // The description's every number is checked first: a hostile one is refused naming its field.
  function page_model(description, embedded, base, first_view) {
    const model = gyrolume.check_description(description);
    // `size`: an index into the description's sizes; none: the frame's own file.
    model.load = async (frame, size) => {
      const about = model.frames[frame];
      if (!about) throw new Error(`frame ${frame} is not in this page`);
      if (about.file) return load_image(new URL(about.files && size >= 0 ? about.files[size] : about.file, base).href);
      const holder = embedded && embedded[frame];
      if (!holder) throw new Error(`frame ${frame} is not in this page`);
      const text = holder.hasAttribute('data-in-first-view') && first_view ? first_view.split(',')[1] : holder.textContent;
      return new Blob([base64_bytes(text)], { type: about.type });
    };
    return model;
  }

  // The page that `gyrolume view` writes: the movie's description in #gyrolume-movie, each frame
  // inside the page as base64.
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

  gyrolume.page_model = page_model;
  gyrolume.start_page_player = start_page_player;
})(globalThis.gyrolume = globalThis.gyrolume || {});
