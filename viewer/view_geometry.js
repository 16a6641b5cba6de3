// Where the picture goes on the canvas: plain functions, which run under node too.
'use strict';
(function (gyrolume) {
  // The largest rectangle of the frame's aspect inside a box, centred.
  function fit(box_width, box_height, frame_width, frame_height) {
    if (!(box_width > 0 && box_height > 0 && frame_width > 0 && frame_height > 0)) {
      return { x: 0, y: 0, width: 0, height: 0 };
    }
    const scale = Math.min(box_width / frame_width, box_height / frame_height);
    const width = frame_width * scale;
    const height = frame_height * scale;
    return { x: (box_width - width) / 2, y: (box_height - height) / 2, width, height };
  }

  // The deepest zoom: the frame's pixels twice over, at least twice the fitted size.
  function max_zoom(fitted_width, frame_width) {
    return fitted_width > 0 ? Math.max(2, 2 * frame_width / fitted_width) : 1;
  }

  // A zoom: a scale (1: fitted) and the frame's point at the centre, in fractions; no border ever shows.
  function clamp_zoom(zoom, limit) {
    const scale = Math.min(Math.max(zoom.scale, 1), limit);
    const half = 0.5 / scale;
    const centre = (value) => Math.min(Math.max(value, half), 1 - half);
    return { scale, x: centre(zoom.x), y: centre(zoom.y) };
  }

  // Keeps the point under (px, py) (fractions of the fitted rectangle) in place.
  function zoom_about(zoom, factor, px, py, limit) {
    const scale = Math.min(Math.max(zoom.scale * factor, 1), limit);
    const fx = zoom.x + (px - 0.5) / zoom.scale;
    const fy = zoom.y + (py - 0.5) / zoom.scale;
    return clamp_zoom({ scale, x: fx - (px - 0.5) / scale, y: fy - (py - 0.5) / scale }, limit);
  }

  function pan_by(zoom, dx, dy, limit) {
    return clamp_zoom({ scale: zoom.scale, x: zoom.x - dx / zoom.scale, y: zoom.y - dy / zoom.scale }, limit);
  }

  // The part of the frame shown, in its pixels.
  function source_rect(zoom, frame_width, frame_height) {
    const sw = frame_width / zoom.scale;
    const sh = frame_height / zoom.scale;
    return { sx: (zoom.x * frame_width) - sw / 2, sy: (zoom.y * frame_height) - sh / 2, sw, sh };
  }

  // Pixels a millisecond over the last `window_ms` of samples ({ t, x, y }, oldest first).
  function drag_velocity(samples, window_ms = 100) {
    if (samples.length < 2) return { x: 0, y: 0 };
    const last = samples[samples.length - 1];
    let first = samples.length - 2;
    while (first > 0 && last.t - samples[first - 1].t <= window_ms) first--;
    const from = samples[first];
    const elapsed = last.t - from.t;
    if (elapsed <= 0 || last.t - from.t > window_ms) return { x: 0, y: 0 };
    return { x: (last.x - from.x) / elapsed, y: (last.y - from.y) / elapsed };
  }

  // The velocity decays with time constant `tau_ms`.
  function glide_distance(velocity, elapsed_ms, tau_ms) {
    return velocity * tau_ms * (1 - Math.exp(-elapsed_ms / tau_ms));
  }

  Object.assign(gyrolume, {
    fit, max_zoom, clamp_zoom, zoom_about, pan_by, source_rect, drag_velocity, glide_distance,
  });
})(globalThis.gyrolume ||= {});
