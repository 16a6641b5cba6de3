// Decodes frames in a worker, so that a drag never waits for a decode: the player's own script, from
// a file of the page's origin, or else (inlined, or from the disk) a Blob of serve(). Where workers
// are refused, or cannot reach a frame (a file beside a page from the disk), the page decodes.
'use strict';
(function (gyrolume) {
  // The worker's side: takes a frame's Blob or fetches its URL, and hands back its bitmap.
  function serve() {
    let decodes = 0;
    onmessage = async ({ data: { id, picture } }) => {
      let loaded = typeof picture !== 'string';
      try {
        const response = loaded ? null : await fetch(picture);
        if (response && !response.ok) throw new Error();
        const blob = loaded ? picture : await response.blob();
        loaded = true;
        const bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none' });
        postMessage({ id, bitmap, decodes: ++decodes }, [bitmap]);
      } catch (error) {
        postMessage({ id, error: loaded ? String(error && error.message || error) : `${picture} cannot be loaded`, loaded });
      }
    };
  }

  if (typeof WorkerGlobalScope !== 'undefined') return serve();

  const own_script = typeof document !== 'undefined' && document.currentScript ? document.currentScript.src : '';
  let worker = null;  // false once refused
  const waiting = new Map();  // id → { picture, resolve, reject }
  let next_id = 0;
  gyrolume.worker_decodes = 0;

  // A web folder's frame as an image, which loads from a server and from the disk alike.
  function load_image(url) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.decoding = 'async';
      image.onload = () => resolve(image);
      image.onerror = () => reject(Object.assign(new Error(`${url} cannot be loaded`), { unloaded: true }));
      image.src = url;
    });
  }

  async function decode_here(picture) {
    return createImageBitmap(typeof picture === 'string' ? await load_image(picture) : picture, { premultiplyAlpha: 'none' });
  }

  function start() {
    try {
      worker = new Worker(own_script && !own_script.startsWith('file:') ? own_script
        : URL.createObjectURL(new Blob([`'use strict';(${serve})();`], { type: 'text/javascript' })));
    } catch (error) {
      worker = false;
      return;
    }
    worker.onmessage = ({ data }) => {
      const job = waiting.get(data.id);
      if (!job) return;
      waiting.delete(data.id);
      gyrolume.worker_decodes = Math.max(gyrolume.worker_decodes, data.decodes || 0);
      if (data.bitmap) job.resolve(data.bitmap);
      else job.reject(Object.assign(new Error(data.error), { unloaded: !data.loaded }));
    };
    // Refused: what waits is decoded here.
    worker.onerror = (event) => {
      event.preventDefault();
      event.currentTarget.terminate();
      worker = false;
      for (const job of waiting.values()) decode_here(job.picture).then(job.resolve, job.reject);
      waiting.clear();
    };
  }

  // A Blob, an image or a frame's URL decoded to an ImageBitmap, its colours managed (by default).
  function bitmap_of(picture) {
    const url = typeof picture === 'string' && new URL(picture, location.href);
    if (!(picture instanceof Blob || (url && url.protocol.startsWith('http'))) || typeof Worker === 'undefined') return decode_here(picture);
    if (worker === null) start();
    if (!worker) return decode_here(picture);
    return new Promise((resolve, reject) => {
      waiting.set(next_id, { picture, resolve, reject });
      worker.postMessage({ id: next_id++, picture: url ? url.href : picture });
    });
  }

  gyrolume.bitmap_of = bitmap_of;
})(globalThis.gyrolume ||= {});
