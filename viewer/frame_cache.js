// Decodes frames ahead of the view, nearest first, with the browser's own image decoders, and keeps
// as many decoded frames as a memory budget allows, dropping those that fall out of reach. Where a
// frame's bytes come from (the page, a web server, a movie file) is the loader's business.
'use strict';
(function (gyrolume) {
  // What a page holds when it does not say: the default of gyrolume view's GYROLUME_PLAYER_CACHE_BYTES.
  const default_budget_bytes = 256 * 1024 * 1024;
  const max_frames = 1024;
  const decodes_at_once = 4;

  // Bytes as cache-bytes and the variable take them: a whole number, with K, M or G (binary); else null.
  function written_bytes(text) {
    const written = /^(\d+)([kmg]?)$/i.exec(text || '');
    return written ? Number(written[1]) * 1024 ** ' kmg'.indexOf((written[2] || ' ').toLowerCase()) : null;
  }

  // The bytes of decoded frames a player keeps: the element's cache-bytes, over what the description says
  // (the limit when gyrolume view wrote it), over the default; a value of neither form is passed over.
  function cache_budget(attribute, described) {
    const written = written_bytes(attribute);
    if (written !== null) return written;
    if (typeof described === 'number' && Number.isFinite(described) && described >= 0) return described;
    return default_budget_bytes;
  }

  class frame_cache {
    // load(frame): a promise of the frame's picture (a Blob, or an image already loaded); on_change: called with the count of
    // decoded frames whenever it changes; budget_bytes: the decoded frames' bytes (four a pixel) it may keep.
    constructor(load, frame_count, on_change = () => {}, budget_bytes = default_budget_bytes) {
      this.budget_bytes = budget_bytes;
      this.on_change = on_change;
      this.load = load;
      this.frame_count = frame_count;
      this.capacity = 16;
      this.decoded = new Map(); // frame → ImageBitmap
      this.pending = new Map(); // frame → Promise
      this.queue = [];
      this.wanted = null; // the frames of the last prefetch
      this.failures = new Map(); // frame → message
    }

    // Sizes the cache once a decoded frame shows how large frames are; the sample description may not say.
    // The budget holds whatever the frames' size: frames too large for two in it keep the one on screen alone.
    fit_budget(width, height) {
      this.capacity = Math.min(max_frames, Math.max(1, Math.floor(this.budget_bytes / Math.max(width * height * 4, 1))));
    }

    get(frame) { return this.decoded.get(frame); }

    // Keeps a frame decoded elsewhere.
    adopt(frame, bitmap) {
      this.decoded.set(frame, bitmap);
      this.on_change(this.decoded.size);
    }

    // Decodes one frame now; resolves to its bitmap, rejects with a readable message.
    request(frame) {
      if (this.decoded.has(frame)) return Promise.resolve(this.decoded.get(frame));
      if (this.failures.has(frame)) return Promise.reject(new Error(this.failures.get(frame)));
      if (!this.pending.has(frame)) this.pending.set(frame, this.decode(frame));
      return this.pending.get(frame);
    }

    async decode(frame) {
      let blob = null;
      try {
        blob = await this.load(frame);
        const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'default', premultiplyAlpha: 'none' });
        this.decode_count = (this.decode_count || 0) + 1;
        // Kept, though the view moved on, while there is room; a wanted frame takes an unwanted one's place.
        const unwanted = (f) => this.wanted && !this.wanted.has(f);
        if (this.decoded.size >= this.capacity) {
          if (unwanted(frame)) {
            bitmap.close();
            return bitmap;
          }
          const spare = [...this.decoded.keys()].find(unwanted);
          if (spare !== undefined) {
            this.decoded.get(spare).close();
            this.decoded.delete(spare);
          }
        }
        this.decoded.set(frame, bitmap);
        this.on_change(this.decoded.size);
        return bitmap;
      } catch (error) {
        const message = blob instanceof Blob
          ? `frame ${frame} (${blob.size} bytes) cannot be decoded as ${blob.type}`
          : `frame ${frame} cannot be ${blob ? 'decoded' : 'loaded'}: ${error && error.message ? error.message : error}`;
        this.failures.set(frame, message);
        throw new Error(message);
      } finally {
        this.pending.delete(frame);
        this.pump();
      }
    }

    // Frames in the order they should be ready; the cache keeps at most `capacity` of them, and lets
    // go of others to make room for those still to come.
    prefetch(frames) {
      const wanted = frames.filter((f) => f < this.frame_count).slice(0, this.capacity);
      this.wanted = new Set(wanted);
      const to_come = wanted.filter((f) => !this.decoded.has(f)).length;
      for (const [frame, bitmap] of this.decoded) {
        if (this.decoded.size + to_come <= this.capacity) break;
        if (!this.wanted.has(frame)) {
          bitmap.close();
          this.decoded.delete(frame);
        }
      }
      this.on_change(this.decoded.size);
      this.queue = wanted.filter((f) => !this.decoded.has(f) && !this.failures.has(f));
      this.pump();
    }

    // Lets all go but `frame` (out of view).
    keep_only(frame) {
      for (const [other, bitmap] of this.decoded) {
        if (other !== frame) {
          bitmap.close();
          this.decoded.delete(other);
        }
      }
      this.queue = [];
      this.wanted = new Set([frame]);
      this.on_change(this.decoded.size);
    }

    // Lets every decoded frame go, when the player turns to another node.
    close() {
      for (const bitmap of this.decoded.values()) bitmap.close();
      this.decoded.clear();
      this.queue = [];
      this.wanted = null;
    }

    pump() {
      while (this.pending.size < decodes_at_once && this.queue.length) {
        const frame = this.queue.shift();
        if (!this.decoded.has(frame) && !this.pending.has(frame) && !this.failures.has(frame)) {
          // A failure here is shown when the frame is wanted on screen.
          this.request(frame).catch(() => {});
        }
      }
    }
  }

  gyrolume.frame_cache = frame_cache;
  gyrolume.cache_budget = cache_budget;
  gyrolume.written_bytes = written_bytes;
})(globalThis.gyrolume = globalThis.gyrolume || {});
