// The player in Debian's chromium: pages written for object movies from libquicktime's QuickTime VR
// writer and for movies made here with ffmpeg open at the initial view, turn by the expected
// columns and rows, show the pixels ffmpeg decodes, and report every damaged movie in the page.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  context, work, jpeg_tolerance, gyrolume, nodes_writer, apple_video_writer, run, movie_path, lqt_movie, ffmpeg_movie, with_user_data, navg, open, open_picked, state, shown, drag, step_pixels, turn, canvas_pixels, ffmpeg_frame, mean_difference, assert_pixels, serve,
} = require('./chromium_support.js');
require('../../viewer/object_controller.js');
require('../../viewer/view_geometry.js');

test('a libquicktime object movie opens at its initial view and shows the frame ffmpeg decodes', async () => {
  const movie = lqt_movie('lqt_full_turn.mov', { rows: 3, columns: 4, pan: [0, 360, 90], tilt: [-20, 90, 35] });
  const { page, errors } = await open(movie);
  const s = await shown(page, 5);
  assert.deepStrictEqual([s.column, s.row, s.wraps, s.kind], ['1', '1', 'true', 'QuickTime VR 2 object movie']);
  assert.match(await page.textContent('.gyrolume-status'), /pan 90\.0°,\s+tilt 35\.0°,\s+row 2 of 3,\s+column 2 of 4/);
  await assert_pixels(page, movie, 5, jpeg_tolerance, [4, 6, 1]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('drags step whole columns and rows; a full turn wraps, tilt stops at its ends', async () => {
  const movie = lqt_movie('lqt_drag.mov', { rows: 3, columns: 4, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie);
  await shown(page, 0);
  await turn(page, 2, 0);
  assert.deepStrictEqual((({ column, row }) => [column, row])(await shown(page, 2)), ['2', '0']);
  await turn(page, 3, 0); // 2 + 3 wraps to column 1
  await shown(page, 1);
  await turn(page, -2, 0); // 1 - 2 wraps to column 3
  await shown(page, 3);
  await turn(page, 0, 1);
  await shown(page, 7);
  await turn(page, 0, 5); // rows stop at the last
  const s = await shown(page, 11);
  assert.deepStrictEqual([s.column, s.row], ['3', '2']);
  await turn(page, 0, -9);
  await shown(page, 3);
  await turn(page, 1, 2);
  await shown(page, 8);
  await assert_pixels(page, movie, 8, jpeg_tolerance, [9, 4]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('frames are decoded ahead, so a drag shows each view at once', async () => {
  const movie = lqt_movie('lqt_ahead.mov', { rows: 3, columns: 8, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie);
  await shown(page, 0);
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.decoded === '24');
  // Within one task, with no time for a decode: every view the drag passes is on the canvas at once.
  const passed = await page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    const send = (type, x, y) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: 3, clientX: x, clientY: y,
      bubbles: true, isPrimary: true }));
    const shown = [];
    send('pointerdown', box.left + 1, box.top + 1);
    for (let column = 1; column <= 7; column++) {
      send('pointermove', box.left + 1 + (column + 0.5) * box.width / 8, box.top + 1 + (column > 4 ? box.height / 2 : 0));
      shown.push(document.getElementById('gyrolume-player').dataset.shownFrame);
    }
    send('pointerup', box.left, box.top);
    return shown;
  });
  assert.deepStrictEqual(passed, ['1', '2', '3', '4', '13', '14', '15']);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a partial pan range stops at its ends; PNG frames match ffmpeg exactly', async () => {
  const movie = lqt_movie('lqt_half_turn.mov', { rows: 2, columns: 5, codec: 'png', pan: [0, 180, 45], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie);
  let s = await shown(page, 1);
  assert.strictEqual(s.wraps, 'false');
  await turn(page, -3, 0);
  await shown(page, 0);
  await turn(page, 9, 0);
  s = await shown(page, 4);
  assert.deepStrictEqual([s.column, s.row], ['4', '0']);
  assert.match(await page.textContent('.gyrolume-status'), /pan 180\.0°/);
  await turn(page, 0, 1);
  await shown(page, 9);
  await assert_pixels(page, movie, 9, 0.5, [8, 4]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('arrow keys step one view, touch swipes turn, auto-spin turns until stopped', async () => {
  const movie = lqt_movie('lqt_keys.mov', { rows: 3, columns: 4, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie);
  await shown(page, 0);
  await page.focus('canvas');
  await page.keyboard.press('ArrowLeft');
  await shown(page, 3);
  await page.keyboard.press('ArrowDown');
  await shown(page, 7);
  await page.keyboard.press('ArrowRight');
  await shown(page, 4);
  await page.keyboard.press('ArrowUp');
  await shown(page, 0);

  // A touch swipe arrives as pointer events of the touch kind.
  const box = await page.locator('canvas').boundingBox();
  await page.evaluate(async ({ x, y, dx }) => {
    const canvas = document.querySelector('canvas');
    const send = (type, cx) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: 7, pointerType: 'touch',
      clientX: cx, clientY: y, bubbles: true, isPrimary: true }));
    send('pointerdown', x);
    send('pointermove', x + dx / 2);
    send('pointermove', x + dx);
    // Held before lifting: no glide.
    await new Promise((resolve) => setTimeout(resolve, 150));
    send('pointerup', x + dx);
  }, { x: box.x + 10, y: box.y + box.height / 2, dx: box.width * 2.5 / 4 });
  await shown(page, 2);

  await page.click('.gyrolume-spin');
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.shownFrame !== '2');
  await page.click('.gyrolume-spin');
  const stopped = (await state(page)).shownFrame;
  await page.waitForTimeout(400);
  assert.strictEqual((await state(page)).shownFrame, stopped);
  assert.strictEqual((await state(page)).spinning, 'false');
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('double-width stereo frames are shown whole', async () => {
  const movie = lqt_movie('lqt_stereo.mov', { rows: 1, columns: 4, width: 320, height: 120, pan: [0, 360, 180], tilt: [0, 0, 0] });
  const { page, errors } = await open(movie);
  await shown(page, 2);
  assert.deepStrictEqual((({ frameWidth, frameHeight }) => [frameWidth, frameHeight])(await state(page)), ['320', '120']);
  await assert_pixels(page, movie, 2, jpeg_tolerance, [1, 3]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a QuickTime VR 1.0 record in an ffmpeg movie: initial view, turning, pixels', async () => {
  const linear = ffmpeg_movie('ffmpeg_jpeg.mov', ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg']);
  const movie = with_user_data(linear, 'navg_jpeg.mov', navg({ columns: 4, rows: 3, initial_pan: 270, initial_tilt: -20 }));
  const { page, errors } = await open(movie);
  const s = await shown(page, 11);
  assert.deepStrictEqual([s.column, s.row, s.kind], ['3', '2', 'QuickTime VR 1.0 object movie']);
  await assert_pixels(page, movie, 11, jpeg_tolerance, [10, 7]);
  await turn(page, 1, -1);
  await shown(page, 4);
  await assert_pixels(page, movie, 4, jpeg_tolerance, [3, 5]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('an object movie from gyrolume convert opens at its initial view and turns around', async () => {
  const temporary = ffmpeg_movie('convert_temporary.mov',
    ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg', '-video_track_timescale', '600']);
  const movie = movie_path('converted.mov');
  run(gyrolume, ['convert', temporary, movie, '--rows', '3', '--columns', '4']);
  const { page, errors } = await open(movie);
  let s = await shown(page, 0);
  assert.deepStrictEqual([s.column, s.row, s.kind, s.wraps], ['0', '0', 'QuickTime VR 1.0 object movie', 'true']);
  assert.match(await page.textContent('.gyrolume-status'), /pan 0\.0°,\s+tilt 90\.0°,\s+row 1 of 3,\s+column 1 of 4/);
  await assert_pixels(page, movie, 0, jpeg_tolerance, [1, 4]);
  await turn(page, -1, 2);
  s = await shown(page, 11);
  assert.match(await page.textContent('.gyrolume-status'), /pan 270\.0°,\s+tilt -20\.0°/);
  await assert_pixels(page, movie, 11, jpeg_tolerance, [10, 7]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the embedded default scene from gyrolume capture, mono and stereo', async () => {
  const movie = movie_path('captured.mov');
  run(gyrolume, ['capture', '-o', movie, '--columns', '8', '--rows', '3', '--size', '160x120', '--force']);
  let { page, errors } = await open(movie);
  await shown(page, 8);  // the front at eye level: row 2 of 3
  await assert_pixels(page, movie, 8, jpeg_tolerance, [0, 9, 15, 16]);
  await turn(page, 5, 2);
  await shown(page, 21);
  await assert_pixels(page, movie, 21, jpeg_tolerance, [5]);
  assert.deepStrictEqual(errors, []);
  await page.close();

  const stereo = movie_path('captured_stereo.mov');
  run(gyrolume, ['capture', '-o', stereo, '--columns', '4', '--rows', '2', '--size', '160x120', '--stereo', 'parallel',
    '--force']);
  ({ page, errors } = await open(stereo));
  await shown(page, 4);  // of two rows, from above and from below, the lower: halves round up
  assert.deepStrictEqual((({ frameWidth, frameHeight }) => [frameWidth, frameHeight])(await state(page)), ['320', '120']);
  await assert_pixels(page, stereo, 4, jpeg_tolerance, [0]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a one-row spin of photos opens at eye level and turns only left and right', async () => {
  const shoot = movie_path('shoot');
  fs.mkdirSync(shoot, { recursive: true });
  // Eight photos of a turntable, each a different hue, numbered as a camera numbers them.
  run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=10,hue=h=t*300', '-frames:v', '8',
    '-q:v', '3', '-start_number', '1', path.join(shoot, 'IMG_%d.jpg')]);
  const html = movie_path('shoot.html');
  run(gyrolume, ['view', shoot, '--columns', '8', '-o', html]);
  const page = await context.browser.newPage({ viewport: { width: 1000, height: 800 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`file://${html}`);
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state !== 'loading');
  let s = await shown(page, 0);
  assert.deepStrictEqual([s.row, s.rows, s.wraps], ['0', '1', 'true']);
  assert.match(await page.textContent('.gyrolume-status'), /pan 0\.0°,\s+tilt 0\.0°,\s+row 1 of 1/);
  await turn(page, 0, 2); // up and down: nothing to turn to
  s = await shown(page, 0);
  assert.strictEqual(s.row, '0');
  await turn(page, 3, 0);
  await shown(page, 3);
  await turn(page, -5, 0); // wraps past the first photo
  await shown(page, 6);
  // The photo itself, as ffmpeg decodes it: the page keeps the file's bytes.
  const photo = run('ffmpeg', ['-v', 'error', '-i', path.join(shoot, 'IMG_7.jpg'), '-f', 'rawvideo', '-pix_fmt', 'rgba', '-']);
  const difference = mean_difference(await canvas_pixels(page), photo);
  assert.ok(difference <= jpeg_tolerance, `mean difference ${difference} from IMG_7.jpg`);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a movie without a record plays as a linear movie, with a note', async () => {
  const movie = ffmpeg_movie('ffmpeg_png.mov', ['-frames:v', '6', '-c:v', 'png']);
  const { page, errors } = await open(movie);
  await shown(page, 0);
  assert.match(await page.textContent('.gyrolume-note'), /no object-movie record \('NAVG'\), so it is shown as a linear movie: its 6 frames/);
  await turn(page, 4, 0);
  await shown(page, 4);
  assert.match(await page.textContent('.gyrolume-status'), /frame 5 of 6/);
  await assert_pixels(page, movie, 4, 0.5, [3, 5]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('views that a short movie lacks are shown as missing, with a note', async () => {
  const linear = ffmpeg_movie('ffmpeg_short.mov', ['-frames:v', '10', '-c:v', 'mjpeg', '-vtag', 'jpeg']);
  const movie = with_user_data(linear, 'navg_short.mov', navg({ columns: 4, rows: 3 }));
  const { page, errors } = await open(movie);
  await shown(page, 0);
  assert.match(await page.textContent('.gyrolume-note'), /holds 10 frames of the 12 that its 3 × 4 views need/);
  await turn(page, -1, 2);
  await shown(page, 'none');
  assert.deepStrictEqual([(await state(page)).column, (await state(page)).row], ['3', '2']);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the player runs without a build step: viewer/index.html plays a file chosen in the page', async () => {
  const movie = lqt_movie('lqt_picked.mov', { rows: 3, columns: 4, pan: [0, 360, 270], tilt: [-20, 90, -20] });
  const { page, errors } = await open_picked(movie);
  const s = await shown(page, 11);
  assert.deepStrictEqual([s.column, s.row], ['3', '2']);
  await assert_pixels(page, movie, 11, jpeg_tolerance, [10]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Movies of every codec the old object movies used, and of the ones gyrolume convert takes today:
// the page shows them through libavcodec, as JPEG (PNG for a lossless codec), at ffmpeg's pixels.
// Each is made by ffmpeg from its arguments, or by a program of ours: Debian's Apple Video
// encoder aborts at some sizes on some machines.
const codec_cases = [
  ['Cinepak', ['-c:v', 'cinepak'], jpeg_tolerance],
  ['Sorenson Video', ['-c:v', 'svq1'], jpeg_tolerance],
  ['Apple Graphics', ['-c:v', 'smc'], jpeg_tolerance],
  ['Apple Video', (file) => run(apple_video_writer, [file, '12', '160', '120']), jpeg_tolerance],
  ['Animation (lossless, so shown as PNG)', ['-c:v', 'qtrle'], 0.5],
  ['Motion-JPEG A', ['-c:v', 'mjpeg', '-vtag', 'mjpa'], jpeg_tolerance],
  ['H.264 with every frame a key frame', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-g', '1'], jpeg_tolerance],
  ['H.264 with frames predicted from earlier and later ones', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-g', '12', '-bf', '2'],
    jpeg_tolerance],
  ['ProRes 422', ['-c:v', 'prores_ks'], jpeg_tolerance],
];
for (const [name, make, tolerance] of codec_cases) {
  test(`an object movie of ${name} frames: the page opens at its initial view, turns, and shows ffmpeg's pixels`, async () => {
    const tag = name.replace(/[^A-Za-z0-9]+/g, '_');
    const temporary_name = `codec_${tag}_temporary.mov`;
    let temporary = movie_path(temporary_name);
    if (typeof make === 'function') make(temporary);
    else temporary = ffmpeg_movie(temporary_name, ['-frames:v', '12', ...make, '-video_track_timescale', '600']);
    const movie = movie_path(`codec_${tag}.mov`);
    run(gyrolume, ['convert', temporary, movie, '--rows', '3', '--columns', '4']);
    const { page, errors } = await open(movie);
    let s = await shown(page, 0);
    assert.deepStrictEqual([s.column, s.row, s.kind], ['0', '0', 'QuickTime VR 1.0 object movie']);
    await assert_pixels(page, movie, 0, tolerance, [1, 4]);
    await turn(page, -1, 2);
    s = await shown(page, 11);
    await assert_pixels(page, movie, 11, tolerance, [10, 7]);
    await turn(page, 2, -1);
    await shown(page, 5);
    await assert_pixels(page, movie, 5, tolerance, [4, 6]);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });
}

test('a QuickTime VR 2 movie of an object node and a panorama node: the panorama gets its message, the object turns', async () => {
  const frames = ffmpeg_movie('nodes_frames.mov', ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg']);
  const movie = movie_path('nodes.mov');
  run(nodes_writer, [movie, frames, '4', '3', 'panorama']);
  const { page, errors } = await open(movie);
  assert.strictEqual((await state(page)).state, 'error');
  assert.match(await page.textContent('.gyrolume-message'),
    /^This movie cannot be shown: the node “Lobby” is a panorama, and panoramas are not played/);
  assert.deepStrictEqual(await page.$$eval('.gyrolume-nodes option', (options) => options.map((o) => o.textContent)),
    ['Teapot', 'Lobby (panorama)']);
  assert.strictEqual(await page.isVisible('canvas'), false);
  await page.selectOption('.gyrolume-nodes', { label: 'Teapot' });
  // The object node opens at its initial view: pan 0, the top row.
  let s = await shown(page, 0);
  assert.deepStrictEqual([s.state, s.kind, s.column, s.row], ['ready', 'QuickTime VR 2 object movie', '0', '0']);
  assert.strictEqual(await page.isVisible('.gyrolume-message'), false);
  await assert_pixels(page, movie, 0, jpeg_tolerance, [1, 4]);
  await turn(page, -1, 2);
  s = await shown(page, 11);
  await assert_pixels(page, frames, 11, jpeg_tolerance, [10, 7]);
  await page.selectOption('.gyrolume-nodes', { label: 'Lobby (panorama)' });
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state === 'error');
  assert.match(await page.textContent('.gyrolume-message'), /panoramas are not played/);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a QuickTime VR 2 movie that opens at its object node turns at once, its panorama offered by name', async () => {
  const frames = ffmpeg_movie('nodes_object_frames.mov', ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg']);
  const movie = movie_path('nodes_object.mov');
  run(nodes_writer, [movie, frames, '4', '3', 'object']);
  const { page, errors } = await open(movie);
  await shown(page, 0);
  assert.strictEqual(await page.inputValue('.gyrolume-nodes'), '0');
  await turn(page, 1, 1);
  await shown(page, 5);
  await assert_pixels(page, frames, 5, jpeg_tolerance, [4, 6]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// The Element Timing API reports when the browser painted the page's initial view.
async function first_view_painted(page) {
  return page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const entry = list.getEntries().find((e) => e.identifier === 'gyrolume-first-view');
      const box = entry.intersectionRect;
      resolve({ painted: entry.renderTime, box: [box.x, box.y, box.width, box.height],
        load: performance.getEntriesByType('navigation')[0].loadEventStart });
    }).observe({ type: 'element', buffered: true });
  }));
}

test('the initial view is painted before the page has loaded, and the player takes its place without a jump', async () => {
  // Enough views that the page takes the browser several steps to parse.
  const movie = lqt_movie('lqt_paint_order.mov', { rows: 10, columns: 36, width: 320, height: 240, pan: [0, 360, 90],
    tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie);
  await shown(page, 9);
  const first = await first_view_painted(page);
  assert.ok(first.load > 0, 'the load event has passed');
  assert.ok(first.painted > 0 && first.painted < first.load,
    `the initial view was painted at ${first.painted} ms, the page loaded at ${first.load} ms`);
  const canvas = await page.evaluate(() => {
    const box = document.querySelector('canvas').getBoundingClientRect();
    return [box.x, box.y, box.width, box.height];
  });
  // The image fills the stage and shows the frame contained in it, where the canvas then stands;
  // the painted rectangle is reported in whole pixels.
  const [x, y, width, height] = first.box;
  const fitted = globalThis.gyrolume.fit(width, height, 320, 240);
  const picture = [x + fitted.x, y + fitted.y, fitted.width, fitted.height];
  assert.ok(canvas.every((v, i) => Math.abs(v - picture[i]) < 1.5), `the canvas at ${canvas}, the view painted at ${picture}`);
  assert.strictEqual(await page.$('.gyrolume-first-view'), null);
  await assert_pixels(page, movie, 9, jpeg_tolerance, [0, 18]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('--web writes a folder that a static server serves: it opens, turns, and fetches only its own files', async () => {
  const temporary = ffmpeg_movie('web_temporary.mov', ['-frames:v', '24', '-c:v', 'cinepak', '-video_track_timescale', '600']);
  const movie = movie_path('web.mov');
  run(gyrolume, ['convert', temporary, movie, '--rows', '3', '--columns', '8']);
  const folder = movie_path('web_site');
  run(gyrolume, ['view', movie, '--web', folder]);
  const files = fs.readdirSync(folder).sort();
  assert.deepStrictEqual(files, ['frames', 'index.html', 'movie.json', 'player.css', 'player.js']);
  assert.strictEqual(fs.readdirSync(path.join(folder, 'frames')).length, 24);
  assert.deepStrictEqual(fs.readdirSync(work).filter((f) => f.includes('partial')), []);

  const { server, requests, origin } = await serve(folder);
  const page = await context.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('request', (request) => { if (!request.url().startsWith(`${origin}/`)) errors.push(`request for ${request.url()}`); });
  try {
    await page.goto(`${origin}/index.html`);
    let s = await shown(page, 0);
    assert.deepStrictEqual([s.kind, s.columns, s.rows], ['QuickTime VR 1.0 object movie', '8', '3']);
    await assert_pixels(page, movie, 0, jpeg_tolerance, [1, 8]);
    await turn(page, 3, 2);
    s = await shown(page, 19);
    await assert_pixels(page, movie, 19, jpeg_tolerance, [18, 11]);
    // Every request named a file of the folder, each frame at most twice (the painted view, then its decode).
    for (const wanted of requests.filter((r) => r !== '/favicon.ico')) {
      assert.ok(fs.existsSync(path.join(folder, wanted)), `${wanted} is not in the folder`);
    }
    const frames = requests.filter((r) => r.startsWith('/frames/'));
    assert.ok(frames.length >= 2 && frames.length <= 24 + 1, `${frames.length} frame requests`);
    // Nearest first: the painted initial view, then views a step or two from it.
    assert.strictEqual(frames[0], '/frames/000000.jpg');
    const near = new globalThis.gyrolume.object_controller({ columns: 8, rows: 3, loop_size: 1, start_pan: 0, end_pan: 360,
      start_tilt: 90, end_tilt: -20, initial_pan: 0, initial_tilt: 90 }).views_near(8)
      .map((v) => `/frames/${String(v.row * 8 + v.column).padStart(6, '0')}.jpg`);
    for (const wanted of frames.slice(0, 5)) assert.ok(near.includes(wanted), `${wanted} was fetched among the first`);
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
    server.close();
  }
});

test('--web never leaves a partial folder behind', () => {
  const folder = movie_path('web_refused');
  const empty = movie_path('web_empty.mov');
  fs.writeFileSync(empty, Buffer.alloc(0));
  assert.throws(() => run(gyrolume, ['view', empty, '--web', folder]), /no movie atom|moov/);
  assert.strictEqual(fs.existsSync(folder), false);
  assert.deepStrictEqual(fs.readdirSync(work).filter((f) => f.includes('partial')), []);
});

// Runs gyrolume view on a movie it must refuse: the message names the file, and no page is left.
function refused(movie) {
  const html = `${movie}.html`;
  let failure;
  try {
    run(gyrolume, ['view', movie, '-o', html]);
  } catch (error) {
    failure = error;
  }
  assert.ok(failure, `${movie}: gyrolume view did not fail`);
  assert.strictEqual(failure.status, 1);
  assert.strictEqual(fs.existsSync(html), false, 'a page was left behind');
  assert.deepStrictEqual(fs.readdirSync(work).filter((f) => f.includes('partial')), []);
  const message = failure.stderr.toString();
  assert.ok(message.startsWith(`gyrolume view: ${movie}: `), message);
  return message;
}

test('damaged and unsupported movies get a message from gyrolume view and no page', () => {
  const good = ffmpeg_movie('ffmpeg_good.mov', ['-frames:v', '4', '-c:v', 'mjpeg', '-vtag', 'jpeg']);
  const good_bytes = fs.readFileSync(good);
  const fast_start = ffmpeg_movie('ffmpeg_fast_start.mov', ['-frames:v', '4', '-c:v', 'mjpeg', '-vtag', 'jpeg', '-movflags', '+faststart']);
  const fast_bytes = fs.readFileSync(fast_start);
  const write = (name, bytes) => { fs.writeFileSync(movie_path(name), bytes); return movie_path(name); };
  // A codec that no one decodes: the sample description's format renamed.
  const unknown = Buffer.from(good_bytes);
  const stsd = unknown.indexOf(Buffer.from('stsd'));
  assert.strictEqual(unknown.toString('latin1', stsd + 16, stsd + 20), 'jpeg');
  unknown.write('zzzz', stsd + 16, 'latin1');
  // A Cinepak frame whose strip headers are overwritten cannot be decoded.
  const cinepak = fs.readFileSync(ffmpeg_movie('ffmpeg_cinepak.mov', ['-frames:v', '4', '-c:v', 'cinepak']));
  const broken_cinepak = Buffer.from(cinepak);
  broken_cinepak.fill(0xff, 48, 48 + 64);
  const cases = [
    [write('empty.mov', Buffer.alloc(0)), /no movie atom|'moov'/],
    [write('text.mov', Buffer.from('this is not a movie at all, only some text\n')), /atom ' is ' of 1952999795 bytes/],
    [write('cut_moov.mov', good_bytes.subarray(0, good_bytes.length - 100)), /atom 'moov' of \d+ bytes is larger than/],
    [write('cut_mdat.mov', fast_bytes.subarray(0, Math.floor(fast_bytes.length * 0.6))), /beyond the file's|past the end of the file/],
    [write('unknown_codec.mov', unknown), /compressed with 'zzzz', which neither a browser nor libavcodec decodes/],
    [write('broken_cinepak.mov', broken_cinepak), /^gyrolume view: \S+broken_cinepak.mov: \d+: frame 0, compressed with 'cvid' \(Cinepak\), cannot be decoded: Invalid data found when processing input\n$/],
    [with_user_data(good, 'short_navg.mov', [['NAVG', Buffer.alloc(20)]]), /record \('NAVG'\) has 20 bytes, 48 needed/],
  ];
  for (const [movie, expected] of cases) assert.match(refused(movie), expected, movie);
});

test('a damaged Photo-JPEG frame, kept as it is, gives a message in the page and no uncaught exception', async () => {
  const good = ffmpeg_movie('ffmpeg_damaged_frame.mov', ['-frames:v', '4', '-c:v', 'mjpeg', '-vtag', 'jpeg']);
  const good_bytes = fs.readFileSync(good);
  // The third JPEG sample, found by its start-of-image marker, loses its headers.
  const damaged_frame = Buffer.from(good_bytes);
  let third = -1;
  for (let k = 0; k < 3; k++) third = good_bytes.indexOf(Buffer.from([0xff, 0xd8, 0xff]), third + 1);
  damaged_frame.fill(0x55, third, third + 300);
  fs.writeFileSync(movie_path('damaged_frame.mov'), damaged_frame);
  const { page, errors } = await open(movie_path('damaged_frame.mov'));
  await shown(page, 0);
  await page.focus('canvas');
  await page.keyboard.press('ArrowRight');
  await shown(page, 1);
  await page.keyboard.press('ArrowRight');
  await shown(page, 'none');
  assert.match(await page.textContent('.gyrolume-message'),
    /^A view cannot be shown: frame 2 \(\d+ bytes\) cannot be decoded as image\/jpeg\.$/);
  await page.keyboard.press('ArrowRight');
  await shown(page, 3);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('viewer/index.html names the fault of a damaged or unsupported movie in the page', async () => {
  const good = ffmpeg_movie('ffmpeg_picked.mov', ['-frames:v', '4', '-c:v', 'mjpeg', '-vtag', 'jpeg']);
  const good_bytes = fs.readFileSync(good);
  const write = (name, bytes) => { fs.writeFileSync(movie_path(name), bytes); return movie_path(name); };
  const cases = [
    [write('picked_cut.mov', good_bytes.subarray(0, good_bytes.length - 100)), /the file ends inside atom 'moov'.*the movie is truncated/],
    [ffmpeg_movie('picked_mpeg4.mov', ['-frames:v', '2', '-c:v', 'mpeg4']), /compressed with 'mp4v' \(MPEG-4 Video\), which this player cannot show/],
  ];
  for (const [movie, expected] of cases) {
    const { page, errors } = await open_picked(movie);
    await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state === 'error');
    assert.match(await page.textContent('.gyrolume-message'), /^This movie cannot be shown: /);
    assert.match(await page.textContent('.gyrolume-message'), expected);
    assert.strictEqual(await page.isVisible('canvas'), false);
    assert.deepStrictEqual(errors, [], movie);
    await page.close();
  }
});
