// The player's loading: the first frame, which tells the frames' size; a page's description of a
// movie made playable (frames inside the page or in files beside it) and a movie file read here;
// and the two ways a page starts a player. The frames' decoding and keeping is frame_cache.js's.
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
  function page_model(model, embedded, base, first_view) {
    model.load = async (frame) => {
      const about = model.frames[frame];
      if (!about) throw new Error(`frame ${frame} is not in this page`);
      if (about.file) return load_image(new URL(about.file, base).href);
      const holder = embedded && embedded[frame];
      if (!holder) throw new Error(`frame ${frame} is not in this page`);
      const text = holder.hasAttribute('data-in-first-view') && first_view ? first_view.split(',')[1] : holder.textContent;
      return new Blob([base64_bytes(text)], { type: about.type });
    };
    return model;
  }

  // The model of a movie file read here, as viewer/index.html plays it: frames that browsers decode only.
  function model_of_movie(bytes, name) {
    const movie = gyrolume.read_movie(bytes);
    const grid = gyrolume.read_object_grid(bytes, movie);
    const codec = gyrolume.image_type_of(movie.description.codec, name);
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
    root.replaceChildren();
    const instance = new gyrolume.player(root, name);
    let model;
    try {
      model = model_of_movie(bytes, name);
    } catch (error) {
      instance.fail(error);
      return instance;
    }
    instance.open(model);
    return instance;
  }

  // The page that `gyrolume view` writes: the movie's description in #gyrolume-movie, each frame
  // inside the page as base64.
  function start_page_player() {
    const root = document.getElementById('gyrolume-player');
    const painted = root.querySelector('.gyrolume-first-view');
    const first_view = painted ? painted.getAttribute('src') : null;
    const instance = new gyrolume.player(root, root.dataset.movieName || 'movie');
    let model;
    try {
      model = JSON.parse(document.getElementById('gyrolume-movie').textContent);
    } catch (error) {
      instance.fail(new Error('the description of the movie inside this page is damaged'));
      return instance;
    }
    instance.open(page_model(model, document.getElementsByClassName('gyrolume-frame'), document.baseURI, first_view));
    return instance;
  }

  gyrolume.page_model = page_model;
  gyrolume.start_player = start_player;
  gyrolume.start_page_player = start_page_player;
})(globalThis.gyrolume = globalThis.gyrolume || {});
