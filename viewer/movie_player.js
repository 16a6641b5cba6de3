// A movie file read here, as viewer/index.html plays it: the codecs whose frames browsers decode, the
// model of the movie for the player and the player started on it. The pages gyrolume view writes
// carry their own description and need none of this.
'use strict';
(function (gyrolume) {
  // Codecs whose samples are pictures browsers decode; a JPEG wrapper's odd frame fails as a damaged one.
  const image_types = { 'jpeg': 'image/jpeg', 'mjpa': 'image/jpeg', 'dmb1': 'image/jpeg', 'png ': 'image/png' };
  const codec_names = {
    'avc1': 'H.264', 'hvc1': 'HEVC', 'hev1': 'HEVC', 'mp4v': 'MPEG-4 Video', 'cvid': 'Cinepak', 'rle ': 'Animation',
    'raw ': 'None (uncompressed)', 'rpza': 'Video', 'smc ': 'Graphics', 'SVQ1': 'Sorenson Video',
    'SVQ3': 'Sorenson Video 3', 'mjpa': 'Motion JPEG A', 'mjpb': 'Motion JPEG B', '8BPS': 'Planar RGB',
    'ap4h': 'ProRes 4444', 'apch': 'ProRes 422 HQ', 'apcn': 'ProRes 422', 'tiff': 'TIFF', 'gif ': 'GIF',
  };

  // The MIME type that decodes frames of `codec`, or a sentence telling why they cannot be shown
  // here and what to run instead; `name` is the movie file's.
  function image_type_of(codec, name = 'MOVIE.mov') {
    if (image_types[codec]) return { type: image_types[codec] };
    const printable = /^[\x20-\x7e]{4}$/.test(codec) ? `'${codec}'` : 'an unreadable code';
    const about = codec_names[codec] ? ` (${codec_names[codec]})` : '';
    return {
      error: `its frames are compressed with ${printable}${about}, which this player cannot show; ` +
        "it shows Photo-JPEG ('jpeg'), Motion-JPEG A ('mjpa') and PNG ('png ') frames. " +
        `To play this movie, run \u201cgyrolume view ${name}\u201d: it writes a page beside the movie that plays every ` +
        'codec libavcodec decodes',
    };
  }

  // The model of a movie file read here, as viewer/index.html plays it: frames that browsers decode only.
  function model_of_movie(bytes, name) {
    const movie = gyrolume.read_movie(bytes);
    const grid = gyrolume.read_object_grid(bytes, movie);
    const codec = image_type_of(movie.description.codec, name);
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

  gyrolume.image_type_of = image_type_of;
  gyrolume.start_player = start_player;
})(globalThis.gyrolume ||= {});
