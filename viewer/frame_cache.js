// Decodes frames ahead of the view, nearest first, and keeps as many as a memory budget allows.
'use strict';
(function (gyrolume) {
  // The default of gyrolume view's GYROLUME_PLAYER_CACHE_BYTES.
  const default_budget_bytes = 256 * 1024 * 1024;
  const max_frames = 1024;
  const decodes_at_once = 4;

  // A whole number of bytes, with K, M or G (binary); else null.
  function written_bytes(text) {
    const written = /^(\d+)([kmg]?)$/i.exec(text || '');
    return written ? Number(written[1]) * 1024 ** ' kmg'.indexOf((written[2] || ' ').toLowerCase()) : null;
  }

  // The attribute's, else the description's, else the default.
  function cache_budget(attribute, described) {
    const written = written_bytes(attribute);
    if (written !== null) return written;
    if (Number.isFinite(described) && described >= 0) return described;
    return default_budget_bytes;
  }

  class frame_cache {
    // load(frame): a promise of its picture (for gyrolume.bitmap_of); budget_bytes: of decoded frames, four a pixel.
    constructor(load, frame_count, on_change = () => {}, budget_bytes = default_budget_bytes) {
      this.budget_bytes = budget_bytes;
      this.on_change = on_change;
      this.load = load;
      this.frame_count = frame_count;
      this.capacity = 16;
      this.decoded = new Map();
      this.pending = new Map();
      this.queue = [];
      this.wanted = null; // the last prefetch's
      this.failures = new Map(); // frame → message
      this.decode_count = 0;
    }

    // Too large for two in the budget: the one on screen alone.
    fit_budget(width, height) {
      this.capacity = Math.min(max_frames, Math.max(1, Math.floor(this.budget_bytes / Math.max(width * height * 4, 1))));
    }

    get(frame) { return this.decoded.get(frame); }

    // Keeps a frame decoded elsewhere.
    adopt(frame, bitmap) {
      this.decoded.set(frame, bitmap);
      this.on_change(this.decoded.size);
    }

    drop(frame) {
      this.decoded.get(frame).close();
      this.decoded.delete(frame);
    }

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
        const bitmap = await gyrolume.bitmap_of(blob);
        this.decode_count++;
        // Kept while there is room; a wanted frame takes an unwanted one's place.
        const unwanted = (f) => this.wanted && !this.wanted.has(f);
        if (this.decoded.size >= this.capacity) {
          if (unwanted(frame)) {
            bitmap.close();
            return bitmap;
          }
          const spare = [...this.decoded.keys()].find(unwanted);
          if (spare !== undefined) this.drop(spare);
        }
        this.adopt(frame, bitmap);
        return bitmap;
      } catch (error) {
        const message = blob instanceof Blob
          ? `frame ${frame} (${blob.size} bytes) cannot be decoded as ${blob.type}`
          : `frame ${frame} cannot be ${blob && !error.unloaded ? 'decoded' : 'loaded'}: ${error && error.message ? error.message : error}`;
        this.failures.set(frame, message);
        throw new Error(message);
      } finally {
        this.pending.delete(frame);
        this.pump();
      }
    }

    // Frames in the order wanted; others let go to make room.
    prefetch(frames) {
      const wanted = frames.filter((f) => f < this.frame_count).slice(0, this.capacity);
      this.wanted = new Set(wanted);
      const to_come = wanted.filter((f) => !this.decoded.has(f)).length;
      for (const frame of this.decoded.keys()) {
        if (this.decoded.size + to_come <= this.capacity) break;
        if (!this.wanted.has(frame)) this.drop(frame);
      }
      this.on_change(this.decoded.size);
      this.queue = wanted.filter((f) => !this.decoded.has(f) && !this.failures.has(f));
      this.pump();
    }

    keep_only(frame) {
      for (const other of this.decoded.keys()) if (other !== frame) this.drop(other);
      this.queue = [];
      this.wanted = new Set([frame]);
      this.on_change(this.decoded.size);
    }

    close() {
      for (const frame of this.decoded.keys()) this.drop(frame);
      this.queue = [];
      this.wanted = null;
    }

    pump() {
      while (this.pending.size < decodes_at_once && this.queue.length) {
        const frame = this.queue.shift();
        // A failure shows when the frame is wanted on screen.
        if (!this.decoded.has(frame) && !this.pending.has(frame) && !this.failures.has(frame)) this.request(frame).catch(() => {});
      }
    }
  }

  Object.assign(gyrolume, { frame_cache, cache_budget, written_bytes });
})(globalThis.gyrolume ||= {});
