// What the player's tests in Debian's chromium share: the browser, a scratch folder, movies made by
// ffmpeg, libquicktime and our own tools, pages opened and turned, their pixels compared with
// ffmpeg's, and a static server for web folders.
'use strict';
const { before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Without the browser packages the whole file is skipped (ctest's skip code), not failed.
function playwright_or_skip() {
  try {
    require.resolve('playwright-core');
  } catch {
    console.log('skipped: playwright-core is not installed; `npm ci --prefix tests/viewer` installs it');
    process.exit(77);
  }
  return require('playwright-core');
}
const { chromium } = playwright_or_skip();

const chromium_path = process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium';
const lqt_writer = process.env.GYROLUME_LQT_WRITER;
const nodes_writer = process.env.GYROLUME_QTVR_NODES_WRITER;
const apple_video_writer = process.env.GYROLUME_APPLE_VIDEO_WRITER;
const colour_photos_writer = process.env.GYROLUME_COLOUR_PHOTOS_WRITER;
const gyrolume = process.env.GYROLUME;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gyrolume-viewer-'));
// Photo-JPEG decoders differ by a few levels in chroma upsampling and rounding.
const jpeg_tolerance = 4;
// The browser, launched before the tests of the file that requires this one.
const context = { browser: null };

// Every program runs in the scratch folder, far from the sources: gyrolume carries its player inside;
// `env` adds to the environment.
function run(program, args, env = {}) {
  return execFileSync(program, args, { cwd: work, maxBuffer: 64 << 20, env: { ...process.env, ...env } });
}

function movie_path(name) {
  return path.join(work, name);
}

// An object movie from libquicktime's writer; pan and tilt are [min, max, default].
function lqt_movie(name, { rows, columns, codec = 'jpeg', width = 160, height = 120, pan, tilt }) {
  const file = movie_path(name);
  run(lqt_writer, [file, rows, columns, codec, width, height, ...pan, ...tilt].map(String));
  return file;
}

function ffmpeg_movie(name, args) {
  const file = movie_path(name);
  // The hue turns 30° a frame, so that every frame differs from its neighbours everywhere.
  run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=10,hue=h=t*300,gblur=sigma=1', ...args,
    '-an', '-fflags', '+bitexact', '-map_metadata', '-1', file]);
  return file;
}

// Adds a user data atom to a movie whose movie atom comes last, as ffmpeg writes it.
function with_user_data(source, name, items) {
  const bytes = fs.readFileSync(source);
  const moov = bytes.lastIndexOf(Buffer.from('moov')) - 4;
  assert.strictEqual(moov + bytes.readUInt32BE(moov), bytes.length, 'the movie atom must end the file');
  const atom = (type, body) => {
    const header = Buffer.alloc(8);
    header.writeUInt32BE(8 + body.length);
    header.write(type, 4, 'latin1');
    return Buffer.concat([header, body]);
  };
  const udta = atom('udta', Buffer.concat(items.map(([type, body]) => atom(type, body))));
  const out = Buffer.concat([bytes, udta]);
  out.writeUInt32BE(bytes.readUInt32BE(moov) + udta.length, moov);
  const file = movie_path(name);
  fs.writeFileSync(file, out);
  return file;
}

function navg({ columns, rows, start_pan = 0, end_pan = 360, start_tilt = 90, end_tilt = -20, initial_pan = 0,
  initial_tilt = 90 }) {
  const record = Buffer.alloc(48);
  [1, columns, rows, 0, 1, 60, 1, 0].forEach((v, i) => record.writeInt16BE(v, 2 * i));
  [180, start_pan, end_pan, end_tilt, start_tilt, initial_pan, initial_tilt].forEach((v, i) =>
    record.writeInt32BE(Math.trunc(v * 65536), 16 + 4 * i));
  return [['NAVG', record], ['ctyp', Buffer.from('stna')]];
}

// Opens the page that `gyrolume view` writes for `movie`; the returned errors collect every exception
// the page leaves uncaught and every request it makes beyond its own file.
// `viewport` and `scale` (device pixels a CSS pixel) set the browser's window; `before_load(page)`
// runs before the page is opened, and with `wait` false the page is left to load on its own; `env`
// is added to gyrolume's environment.
async function open(movie, { viewport = { width: 1000, height: 800 }, scale = 1, before_load, wait = true, env } = {}) {
  const html = `${movie}.html`;
  // A test may open one movie several times (at other scales, with other settings): each writes its page anew.
  run(gyrolume, ['view', movie, '-o', html, '--force'], env);
  const page = await context.browser.newPage({ viewport, deviceScaleFactor: scale });
  const errors = [];
  const url = `file://${html}`;
  page.on('pageerror', (error) => errors.push(error));
  // A blob: URL is the page's own making (its decoding worker), not a request beyond it.
  page.on('request', (request) => { if (request.url() !== url && !request.url().startsWith('blob:')) errors.push(`request for ${request.url()}`); });
  if (before_load) await before_load(page);
  await page.goto(url, { waitUntil: wait ? 'load' : 'commit' });
  if (wait) await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state !== 'loading');
  return { page, errors, html };
}

// Opens viewer/index.html and picks `movie` in its file field; the returned errors collect every
// exception the page leaves uncaught.
async function open_picked(movie) {
  const page = await context.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`file://${path.join(__dirname, '..', '..', 'viewer', 'index.html')}`);
  await page.setInputFiles('#gyrolume-file', movie);
  return { page, errors };
}

async function state(page) {
  return page.evaluate(() => ({ ...document.getElementById('gyrolume-player').dataset }));
}

// Waits until the canvas shows `frame`, then returns the player's state.
async function shown(page, frame) {
  await page.waitForFunction((f) => document.getElementById('gyrolume-player').dataset.shownFrame === String(f), frame,
    { timeout: 5000 });
  return state(page);
}

async function drag(page, dx, dy) {
  const box = await page.locator('canvas').boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 8 });
  // Held still before letting go, so that the object does not glide on past the view.
  await page.waitForTimeout(150);
  await page.mouse.up();
}

// One step of a column (or row) is the displayed width (height) over the columns (rows); aim mid-step.
async function step_pixels(page, columns, rows) {
  const box = await page.locator('canvas').boundingBox();
  const s = await state(page);
  return { dx: (columns + Math.sign(columns) * 0.5) * box.width / Number(s.columns),
    dy: (rows + Math.sign(rows) * 0.5) * box.height / Number(s.rows) };
}

async function turn(page, columns, rows) {
  const { dx, dy } = await step_pixels(page, columns, rows);
  await drag(page, dx, dy);
}

// The decoded frame the canvas shows, at the frame's own size (the canvas scales it to its box).
async function canvas_pixels(page) {
  return Buffer.from(await page.evaluate(() => {
    const bitmap = document.getElementById('gyrolume-player').gyrolume.painted;
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data);
  }));
}

function ffmpeg_frame(movie, frame) {
  return run('ffmpeg', ['-v', 'error', '-i', movie, '-map', '0:v:0', '-vf', `select=eq(n\\,${frame})`,
    '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgba', '-']);
}

// Mean difference per colour channel between two RGBA images of the same size.
function mean_difference(a, b) {
  assert.strictEqual(a.length, b.length, 'the canvas and the decoded frame differ in size');
  let sum = 0;
  for (let i = 0; i < a.length; i += 4) {
    sum += Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]);
  }
  return sum / (a.length / 4 * 3);
}

// The canvas shows `frame` as ffmpeg decodes it, and differs clearly from the other frames named.
async function assert_pixels(page, movie, frame, tolerance, others) {
  const canvas = await canvas_pixels(page);
  const difference = mean_difference(canvas, ffmpeg_frame(movie, frame));
  assert.ok(difference <= tolerance, `frame ${frame}: mean difference ${difference} above ${tolerance}`);
  for (const other of others) {
    const apart = mean_difference(canvas, ffmpeg_frame(movie, other));
    assert.ok(apart > 2 * tolerance, `frame ${other} is as close (${apart}) as the frame shown`);
  }
}

before(async () => {
  assert.ok(lqt_writer && nodes_writer && apple_video_writer && gyrolume, 'run through ctest, which names the test programs');
  context.browser = await chromium.launch({ executablePath: chromium_path, headless: true });
});

after(async () => {
  if (context.browser) await context.browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Serves `folder` on the loopback address; `requests` collects every path asked for.
// `delay(path)` holds each answer back that many milliseconds, as a slow network would.
async function serve(folder, { delay = () => 0 } = {}) {
  const requests = [];
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.jpg': 'image/jpeg', '.png': 'image/png',
    '.json': 'application/json' };
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(wanted);
    // The browser asks any site for its icon of its own accord.
    if (wanted === '/favicon.ico') {
      response.writeHead(204);
      response.end();
      return;
    }
    const file = path.join(folder, wanted === '/' ? 'index.html' : wanted);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    // Read now: a delayed answer may come after the test has ended and its folder is gone.
    const body = fs.readFileSync(file);
    setTimeout(() => {
      if (response.destroyed) return;
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    }, delay(wanted));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, origin: `http://127.0.0.1:${server.address().port}` };
}

module.exports = {
  context,
  work,
  jpeg_tolerance,
  gyrolume,
  nodes_writer,
  apple_video_writer,
  colour_photos_writer,
  run,
  movie_path,
  lqt_movie,
  ffmpeg_movie,
  with_user_data,
  navg,
  open,
  open_picked,
  state,
  shown,
  drag,
  step_pixels,
  turn,
  canvas_pixels,
  ffmpeg_frame,
  mean_difference,
  assert_pixels,
  serve,
};
