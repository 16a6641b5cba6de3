// The player as a user meets it in Debian's chromium: zoom and pan, sizing at the screen's pixel
// density, fullscreen, progress while it loads, the hint, the glide after a fast drag, players
// embedded in another page with their events and methods, pages on a phone, from the disk, on a
// slow network and read aloud, and frames decoded in a worker or, where it is refused, the page.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {
  context, gyrolume, colour_photos_writer, canvas_pixels, run, movie_path, lqt_movie, ffmpeg_movie, with_user_data, navg, open, state, shown, drag, turn, serve,
} = require('./chromium_support.js');

const player_state = (page, index = 0) =>
  page.evaluate((i) => ({ ...document.querySelectorAll('.gyrolume-player')[i].dataset }), index);

// The variance of the grey levels in the middle of the canvas: a checker too fine for the canvas
// scales to a blur, zoomed in it shows square by square.
function canvas_variance(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const size = Math.min(120, canvas.width, canvas.height);
    const data = canvas.getContext('2d').getImageData((canvas.width - size) >> 1, (canvas.height - size) >> 1, size, size).data;
    let sum = 0;
    let squares = 0;
    for (let i = 0; i < data.length; i += 4) {
      sum += data[i];
      squares += data[i] * data[i];
    }
    const n = data.length / 4;
    return squares / n - (sum / n) ** 2;
  });
}

async function canvas_centre(page) {
  const box = await page.locator('canvas').boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

async function zoom_of(page) {
  return Number((await state(page)).zoom);
}

// Four views of a checker of single pixels at 800x600, each frame kept as PNG, byte for byte: too
// fine to show in a window of 520 pixels, clear at the deepest zoom.
function checker_movie() {
  const linear = ffmpeg_movie('checker_frames.mov', ['-frames:v', '4', '-vf',
    'scale=800:600,geq=lum=if(mod(X+Y\\,2)\\,235\\,16):cb=128:cr=128',
    '-c:v', 'png', '-pix_fmt', 'rgb24']);
  return with_user_data(linear, 'checker.mov', navg({ columns: 4, rows: 1, start_tilt: 0, end_tilt: 0, initial_tilt: 0 }));
}

test('wheel, pinch, double-click and keys zoom into finer detail; a drag pans while zoomed; 0 resets', async () => {
  const { page, errors } = await open(checker_movie(), { viewport: { width: 520, height: 520 } });
  await shown(page, 0);
  const fitted = await canvas_variance(page);
  let { x, y } = await canvas_centre(page);

  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -1500);
  await page.waitForFunction(() => Number(document.getElementById('gyrolume-player').dataset.zoom) > 1);
  const wheeled = await canvas_variance(page);
  assert.ok(wheeled > 4 * fitted, `variance ${wheeled} zoomed by the wheel, ${fitted} fitted`);

  // Zoomed in, a drag moves the picture and leaves the view where it is.
  const before = await page.evaluate(() => document.getElementById('gyrolume-player').gyrolume.zoom);
  await drag(page, 120, 60);
  const after = await page.evaluate(() => document.getElementById('gyrolume-player').gyrolume.zoom);
  assert.ok(after.x < before.x && after.y < before.y, `centre ${JSON.stringify(before)} became ${JSON.stringify(after)}`);
  assert.strictEqual((await state(page)).column, '0');
  // With Shift held the same drag turns the object.
  await page.keyboard.down('Shift');
  await drag(page, 200, 0);
  await page.keyboard.up('Shift');
  assert.notStrictEqual((await state(page)).column, '0');

  await page.focus('canvas');
  await page.keyboard.press('0');
  assert.strictEqual(await zoom_of(page), 1);
  assert.ok(await canvas_variance(page) < 1.5 * fitted, 'the reset shows the fitted picture again');

  await page.keyboard.press('+');
  assert.strictEqual(await zoom_of(page), 1.5);
  await page.keyboard.press('-');
  assert.strictEqual(await zoom_of(page), 1);
  await page.click('.gyrolume-zoom-in');
  assert.strictEqual(await zoom_of(page), 1.5);
  await page.click('.gyrolume-zoom-reset');
  assert.strictEqual(await zoom_of(page), 1);

  ({ x, y } = await canvas_centre(page));
  await page.mouse.dblclick(x, y);
  assert.strictEqual(await zoom_of(page), 2.5);
  assert.ok(await canvas_variance(page) > 4 * fitted);
  await page.mouse.dblclick(x, y);
  assert.strictEqual(await zoom_of(page), 1);

  // Two fingers moving apart zoom; they do not turn the object.
  const column = (await state(page)).column;
  await page.evaluate(({ cx, cy }) => {
    const canvas = document.querySelector('canvas');
    const send = (type, id, px) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: 'touch',
      clientX: px, clientY: cy, bubbles: true, isPrimary: id === 21 }));
    send('pointerdown', 21, cx - 20);
    send('pointerdown', 22, cx + 20);
    for (let spread = 30; spread <= 60; spread += 10) {
      send('pointermove', 21, cx - spread);
      send('pointermove', 22, cx + spread);
    }
    send('pointerup', 21, cx - 60);
    send('pointerup', 22, cx + 60);
  }, { cx: x, cy: y });
  assert.strictEqual(await zoom_of(page), 3);
  assert.strictEqual((await state(page)).column, column);
  assert.ok(await canvas_variance(page) > 4 * fitted);

  // Two quick taps zoom out, two more in again.
  const double_tap = () => page.evaluate(({ cx, cy }) => {
    const canvas = document.querySelector('canvas');
    const send = (type) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: 23, pointerType: 'touch',
      clientX: cx, clientY: cy, bubbles: true, isPrimary: true }));
    for (let tap = 0; tap < 2; tap++) {
      send('pointerdown');
      send('pointerup');
    }
  }, { cx: x, cy: y });
  await double_tap();
  assert.strictEqual(await zoom_of(page), 1);
  await double_tap();
  assert.strictEqual(await zoom_of(page), 2.5);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the picture fills the window at its aspect, sharp at a pixel ratio of 2; f enters and leaves fullscreen', async () => {
  const movie = lqt_movie('lqt_sizing.mov', { rows: 2, columns: 6, width: 320, height: 240, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  for (const scale of [1, 2]) {
    const { page, errors } = await open(movie, { viewport: { width: 1600, height: 1000 }, scale });
    await shown(page, 0);
    const sizes = await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const box = canvas.getBoundingClientRect();
      const stage = canvas.parentElement.getBoundingClientRect();
      return { width: box.width, height: box.height, stage_width: stage.width, stage_height: stage.height,
        backing: [canvas.width, canvas.height] };
    });
    // The window is wider than the picture's aspect: its height decides, less the title and controls.
    assert.ok(Math.abs(sizes.height - sizes.stage_height) < 1, JSON.stringify(sizes));
    assert.ok(sizes.stage_height > 800, JSON.stringify(sizes));
    assert.ok(Math.abs(sizes.width / sizes.height - 4 / 3) < 0.01, JSON.stringify(sizes));
    // The backing store shows pixel for pixel: a canvas box of a fraction of a pixel more or less would
    // be scaled again on screen, blurring it.
    assert.deepStrictEqual(sizes.backing, [sizes.width * scale, sizes.height * scale]);
    if (scale === 1) {
      await page.focus('canvas');
      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement === document.getElementById('gyrolume-player'));
      await page.keyboard.press('f');
      await page.waitForFunction(() => document.fullscreenElement === null);
    }
    assert.deepStrictEqual(errors, []);
    await page.close();
  }
});

test('while the page loads a progress indicator turns and the picture does not start an image drag; the hint goes at the first drag', async () => {
  const movie = lqt_movie('lqt_loading.mov', { rows: 12, columns: 36, width: 320, height: 240, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const html = `${movie}.html`;
  run(gyrolume, ['view', movie, '-o', html]);
  // The page arrives in two parts, the second only once the test has dragged: however fast the
  // machine, the player is still loading meanwhile, with the first view painted.
  const bytes = fs.readFileSync(html);
  const half = bytes.indexOf('class="gyrolume-frame"', bytes.length >> 1);
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const server = http.createServer(async (request, response) => {
    if (request.url !== '/page.html') {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.write(bytes.subarray(0, half));
    await released;
    response.end(bytes.subarray(half));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = await context.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.addInitScript(() => {
    window.seen = { loading_shown: false, drags: 0 };
    addEventListener('dragstart', (event) => { if (!event.defaultPrevented) window.seen.drags++; });
    const look = () => {
      const root = document.getElementById('gyrolume-player');
      const spinner = document.querySelector('.gyrolume-loading');
      if (root && root.dataset.state === 'loading' && spinner && spinner.getBoundingClientRect().width > 0 &&
        getComputedStyle(spinner).animationName === 'gyrolume-turn') window.seen.loading_shown = true;
      if (!root || root.dataset.state === 'loading') requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  page.goto(`http://127.0.0.1:${server.address().port}/page.html`).catch(() => {});
  const picture = await page.waitForSelector('.gyrolume-first-view');
  await page.waitForFunction(() => window.seen.loading_shown);
  assert.strictEqual((await state(page)).state, 'loading');
  const box = await picture.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.strictEqual((await state(page)).state, 'loading');
  release();
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state === 'ready', null, { timeout: 30000 });
  const seen = await page.evaluate(() => window.seen);
  assert.deepStrictEqual(seen, { loading_shown: true, drags: 0 });
  assert.strictEqual(await page.$('.gyrolume-loading'), null);
  assert.ok(await page.isVisible('.gyrolume-hint'));
  assert.match(await page.textContent('.gyrolume-hint'), /360°\s*drag to turn/);
  await turn(page, 1, 0);
  assert.strictEqual(await page.isVisible('.gyrolume-hint'), false);
  assert.deepStrictEqual(errors, []);
  await page.close();
  server.close();
});

test('a fast drag let go keeps turning and settles; one held still stops where it is', async () => {
  const movie = lqt_movie('lqt_glide.mov', { rows: 1, columns: 24, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const { page, errors } = await open(movie);
  await shown(page, 0);
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.decoded === '24');
  await turn(page, 2, 0);
  await page.waitForTimeout(300);
  assert.strictEqual((await state(page)).column, '2');

  // Counts the views shown after the pointer let go.
  await page.evaluate(() => {
    const root = document.getElementById('gyrolume-player');
    let released = false;
    window.after_release = 0;
    document.querySelector('canvas').addEventListener('pointerup', () => { released = true; });
    root.addEventListener('view-change', () => { if (released) window.after_release++; });
  });
  const { x, y } = await canvas_centre(page);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 60, y, { steps: 3 });
  await page.mouse.up();
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.gliding === 'false', null, { timeout: 5000 });
  const turned_on = await page.evaluate(() => window.after_release);
  assert.ok(turned_on > 3, `${turned_on} views after the drag let go`);
  const settled = (await state(page)).column;
  await page.waitForTimeout(300);
  assert.strictEqual((await state(page)).column, settled, 'and then stopped');
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Two web folders and a page of ours that embeds both, served together.
async function embedding_site(name, { page_html }) {
  const site = movie_path(name);
  fs.mkdirSync(site);
  const a = lqt_movie(`${name}_a.mov`, { rows: 2, columns: 8, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const b = lqt_movie(`${name}_b.mov`, { rows: 1, columns: 6, pan: [0, 360, 0], tilt: [0, 0, 0] });
  run(gyrolume, ['view', a, '--web', path.join(site, 'a')]);
  run(gyrolume, ['view', b, '--web', path.join(site, 'b')]);
  fs.writeFileSync(path.join(site, 'index.html'), page_html);
  return site;
}

test('two players embedded in one page turn each on its own, fire their events and answer their methods', async () => {
  const site = await embedding_site('embedding', { page_html: `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="a/player.css">
<script>window.events = []; for (const type of ['ready', 'view-change', 'zoom-change'])
  document.addEventListener(type, (e) => window.events.push([type, e.target.id, e.detail]));</script>
<script src="a/player.js" defer></script></head><body>
<div style="width: 800px"><gyrolume-player id="first" src="a/movie.json"></gyrolume-player></div>
<div style="width: 600px"><gyrolume-player id="second" src="b/movie.json" reverse></gyrolume-player></div>
</body></html>` });
  const { server, origin } = await serve(site);
  const page = await context.browser.newPage({ viewport: { width: 1400, height: 1400 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => [...document.querySelectorAll('gyrolume-player')].every((p) => p.dataset.state === 'ready'));
    let events = await page.evaluate(() => window.events);
    assert.deepStrictEqual(events.filter(([type]) => type === 'ready').map(([, id]) => id).sort(), ['first', 'second']);
    // An element given only a width takes the frame's aspect.
    const boxes = await page.$$eval('canvas', (canvases) => canvases.map((c) => [c.getBoundingClientRect().width,
      c.getBoundingClientRect().height]));
    assert.deepStrictEqual(boxes, [[800, 600], [600, 450]]);

    // A drag to the right on each: the second, with reverse, turns the other way; neither moves the other.
    const canvases = await page.$$('canvas');
    for (const canvas of canvases) {
      const box = await canvas.boundingBox();
      await page.mouse.move(box.x + 10, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + 10 + 2.5 * box.width / (canvas === canvases[0] ? 8 : 6), box.y + box.height / 2, { steps: 6 });
      await page.waitForTimeout(150);
      await page.mouse.up();
    }
    assert.deepStrictEqual([(await player_state(page, 0)).column, (await player_state(page, 1)).column], ['2', '4']);
    events = await page.evaluate(() => window.events);
    assert.ok(events.some(([type, id, detail]) => type === 'view-change' && id === 'second' && detail.column === 4),
      JSON.stringify(events));

    await page.evaluate(() => {
      const [first, second] = document.querySelectorAll('gyrolume-player');
      first.goTo(1, 5);
      second.zoomTo(2);
      first.play();
    });
    let first = await player_state(page, 0);
    assert.deepStrictEqual([first.row, first.column, first.spinning], ['1', '5', 'true']);
    assert.strictEqual((await player_state(page, 1)).zoom, '2.000');
    events = await page.evaluate(() => window.events);
    assert.ok(events.some(([type, id, detail]) => type === 'zoom-change' && id === 'second' && detail.scale === 2));
    await page.evaluate(() => document.querySelector('gyrolume-player').stop());
    first = await player_state(page, 0);
    await page.waitForTimeout(300);
    assert.deepStrictEqual([(await player_state(page, 0)).column, (await player_state(page, 0)).spinning], [first.column, 'false']);
    assert.deepStrictEqual(await page.evaluate(() => document.querySelector('gyrolume-player').view),
      { row: 1, column: Number(first.column) });
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
    server.close();
  }
});

test('a player set to spin on load turns the way it is told, stops at a touch and resumes when left alone', async () => {
  const site = await embedding_site('spin_site', { page_html: `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="a/player.css"><script src="a/player.js" defer></script></head><body>
<gyrolume-player src="a/movie.json" autospin spin-speed="20" spin-direction="left" resume-after="0.6"></gyrolume-player>
</body></html>` });
  const { server, origin } = await serve(site);
  const page = await context.browser.newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.spinning === 'true');
    // Leftward from column 0 of a full turn: the last columns come first.
    await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.column === '6');
    const box = await page.locator('canvas').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    assert.strictEqual((await player_state(page)).spinning, 'false');
    const stopped = (await player_state(page)).column;
    await page.waitForTimeout(300);
    assert.strictEqual((await player_state(page)).column, stopped);
    await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.spinning === 'true', null, { timeout: 3000 });
  } finally {
    await page.close();
    server.close();
  }
});

test('on a phone 375 pixels wide nothing is wider than the screen', async () => {
  const movie = lqt_movie('lqt_phone.mov', { rows: 13, columns: 24, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie, { viewport: { width: 375, height: 667 } });
  await shown(page, 0);
  await turn(page, 7, 9);
  await shown(page, 9 * 24 + 7);
  assert.deepStrictEqual(await page.evaluate(() => [document.documentElement.scrollWidth, document.body.scrollWidth]), [375, 375]);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('the live region speaks of settled views only, never of every step of a spin', async () => {
  const movie = lqt_movie('lqt_live.mov', { rows: 1, columns: 12, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const { page, errors } = await open(movie);
  await shown(page, 0);
  await page.evaluate(() => {
    window.spoken = [];
    new MutationObserver(() => window.spoken.push(document.querySelector('[aria-live]').textContent))
      .observe(document.querySelector('[aria-live]'), { childList: true, characterData: true, subtree: true });
  });
  await page.focus('canvas');
  await page.keyboard.press(' ');
  await page.waitForTimeout(2000);
  await page.keyboard.press(' ');
  const during = await page.evaluate(() => window.spoken.length);
  assert.ok(during <= 4, `${during} announcements in 2 seconds of spinning`);
  await page.waitForTimeout(800);
  const s = await state(page);
  const spoken = await page.evaluate(() => window.spoken);
  assert.match(spoken[spoken.length - 1], new RegExp(`column ${Number(s.column) + 1} of 12`));
  assert.ok(await page.evaluate(() => document.querySelectorAll('[aria-live]').length === 1));
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('a web folder opened from the disk plays there; a player given a description from the disk says to serve it', async () => {
  const site = await embedding_site('disk_site', { page_html: `<!DOCTYPE html><html><head><meta charset="utf-8">
<script src="a/player.js" defer></script></head><body><gyrolume-player src="a/movie.json"></gyrolume-player></body></html>` });
  const page = await context.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(`file://${path.join(site, 'a', 'index.html')}`);
  await shown(page, 0);
  await page.focus('canvas');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await shown(page, 9);
  assert.strictEqual(await page.isVisible('.gyrolume-message'), false);

  await page.goto(`file://${path.join(site, 'index.html')}`);
  await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.state === 'error');
  assert.match(await page.textContent('.gyrolume-message'),
    /opened from the disk.*only from a web server.*“python3 -m http\.server”.*http:\/\/localhost:8000\//);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// Every view of a 12-column movie decoded, then a step to the right shown: the decodes the page's
// worker made beside those the player made.
async function decoded_where(page) {
  await page.waitForFunction(() => Number(document.querySelector('.gyrolume-player').dataset.decoded) === 12, null, { timeout: 10000 });
  await page.focus('canvas');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.querySelector('.gyrolume-player').dataset.shownFrame === '1');
  return page.evaluate(() => ({ player: Number(document.querySelector('.gyrolume-player').dataset.decodes), worker: gyrolume.worker_decodes }));
}

test('frames are decoded in a worker, in the page from the disk and in a served web folder; where workers are refused the page decodes them', async () => {
  const movie = lqt_movie('lqt_worker.mov', { rows: 1, columns: 12, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const html = movie_path('lqt_worker.html');
  run(gyrolume, ['view', movie, '-o', html]);
  const refused = movie_path('lqt_worker_refused.html');
  const page_html = fs.readFileSync(html, 'utf8');
  assert.match(page_html, /; worker-src blob:">/);
  fs.writeFileSync(refused, page_html.replace('; worker-src blob:">', '; worker-src \'none\'">'));
  const folder = movie_path('worker_site');
  run(gyrolume, ['view', movie, '--web', folder]);
  const { server, origin } = await serve(folder);
  const cases = [
    ['the page from the disk', `file://${html}`, true],
    ['a served web folder', `${origin}/index.html`, true],
    ['a page whose policy refuses workers', `file://${refused}`, false],
    ['a browser without workers', `file://${html}`, false, () => { delete globalThis.Worker; }],
  ];
  try {
    for (const [what, url, in_worker, before] of cases) {
      const page = await context.browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      if (before) await page.addInitScript(before);
      await page.goto(url);
      const counts = await decoded_where(page);
      assert.ok(counts.player >= 11, `${what}: ${counts.player} decodes`);
      assert.strictEqual(counts.worker, in_worker ? counts.player : 0, what);
      assert.deepStrictEqual(errors, [], what);
      await page.close();
    }
  } finally {
    server.close();
  }
});

test('a frame missing from a served web folder is named alike where the worker and where the page decodes', async () => {
  const movie = lqt_movie('lqt_missing.mov', { rows: 1, columns: 12, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const folder = movie_path('missing_site');
  run(gyrolume, ['view', movie, '--web', folder]);
  fs.rmSync(path.join(folder, 'frames', '000003.jpg'));
  const { server, origin } = await serve(folder);
  try {
    for (const workers of [true, false]) {
      const page = await context.browser.newPage();
      if (!workers) await page.addInitScript(() => { delete globalThis.Worker; });
      await page.goto(`${origin}/index.html`);
      await shown(page, 0);
      await page.focus('canvas');
      for (let step = 0; step < 3; step++) await page.keyboard.press('ArrowRight');
      await page.waitForSelector('.gyrolume-message', { state: 'visible' });
      assert.strictEqual(await page.textContent('.gyrolume-message'),
        `A view cannot be shown: frame 3 cannot be loaded: ${origin}/frames/000003.jpg cannot be loaded.`, `workers: ${workers}`);
      assert.strictEqual((await state(page)).shownFrame, 'none');
      assert.strictEqual(await page.evaluate(() => gyrolume.worker_decodes > 0), workers);
      await page.close();
    }
  } finally {
    server.close();
  }
});

test('on a slow network a view not yet fetched shows the nearest one fetched, marked, never a blank', async () => {
  const movie = lqt_movie('lqt_slow.mov', { rows: 1, columns: 12, pan: [0, 360, 0], tilt: [0, 0, 0] });
  const folder = movie_path('slow_site');
  run(gyrolume, ['view', movie, '--web', folder]);
  const { server, origin } = await serve(folder, { delay: (wanted) => (wanted.startsWith('/frames/') && wanted !== '/frames/000000.jpg' ? 1500 : 0) });
  const page = await context.browser.newPage();
  try {
    await page.goto(`${origin}/index.html`);
    await shown(page, 0);
    await page.focus('canvas');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    let s = await state(page);
    assert.deepStrictEqual([s.frame, s.shownFrame, s.standIn], ['2', '0', '0']);
    assert.ok(await page.isVisible('.gyrolume-pending'));
    s = await shown(page, 2);
    assert.strictEqual(s.standIn, undefined);
    assert.strictEqual(await page.isVisible('.gyrolume-pending'), false);
  } finally {
    await page.close();
    server.close();
  }
});

test('Motion-JPEG A frames go into the page as they are: the page is little larger than their base64', async () => {
  // Frames large enough that the player's scripts are a small part of the page.
  const temporary = ffmpeg_movie('mjpa_temporary.mov', ['-frames:v', '36', '-vf', 'scale=640:480', '-c:v', 'mjpeg', '-q:v', '2', '-vtag', 'mjpa',
    '-video_track_timescale', '600']);
  const movie = movie_path('mjpa.mov');
  run(gyrolume, ['convert', temporary, movie, '--rows', '3', '--columns', '12']);
  const html = `${movie}.html`;
  run(gyrolume, ['view', movie, '-o', html]);
  const ratio = fs.statSync(html).size / fs.statSync(movie).size;
  assert.ok(ratio <= 1.45, `the page is ${ratio.toFixed(2)} times the movie`);
});

test('a grid whose initial pan is a whole turn from its start opens at the column the page painted first', async () => {
  const linear = ffmpeg_movie('initial_frames.mov', ['-frames:v', '24', '-c:v', 'mjpeg', '-vtag', 'jpeg']);
  const cases = [
    [{ columns: 24, rows: 1, start_pan: 0, end_pan: 360, initial_pan: 360, start_tilt: 0, end_tilt: 0, initial_tilt: 0 }, 0],
    [{ columns: 24, rows: 1, start_pan: 0, end_pan: -360, initial_pan: -352.5, start_tilt: 0, end_tilt: 0, initial_tilt: 0 }, 0],
    [{ columns: 24, rows: 1, start_pan: 0, end_pan: 360, initial_pan: -15, start_tilt: 0, end_tilt: 0, initial_tilt: 0 }, 23],
  ];
  for (const [index, [grid, column]] of cases.entries()) {
    const movie = with_user_data(linear, `initial_${index}.mov`, navg(grid));
    const { page, errors, html } = await open(movie);
    const painted = fs.readFileSync(html, 'latin1').match(/class="gyrolume-view gyrolume-first-view"[^>]* data-frame="(\d+)"/)[1];
    const s = await shown(page, column);
    assert.deepStrictEqual([painted, s.column, s.shownFrame], [String(column), String(column), String(column)], JSON.stringify(grid));
    assert.deepStrictEqual(errors, []);
    await page.close();
  }
});

// A frame of 160 × 120 takes 76,800 bytes decoded: 300K holds 4 of them, 150K 2, and 256 MiB more
// than the 1,024 a cache keeps at most.
test('the frame cache holds what GYROLUME_PLAYER_CACHE_BYTES said when the page was made, or what cache-bytes says', async () => {
  const movie = lqt_movie('cache_budget.mov', { rows: 2, columns: 8, pan: [0, 360, 0], tilt: [-20, 90, 90] });
  const { page, errors } = await open(movie, { env: { GYROLUME_PLAYER_CACHE_BYTES: '300K' } });
  await shown(page, 0);
  assert.deepStrictEqual((({ cacheBytes, capacity }) => [cacheBytes, capacity])(await state(page)), ['307200', '4']);
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.decoded === '4');
  // Turned by a column, the cache lets a frame go for the next one it wants: never more than four.
  await turn(page, 1, 0);
  await shown(page, 1);
  assert.ok(Number((await state(page)).decoded) <= 4);
  assert.deepStrictEqual(errors, []);
  await page.close();

  const site = movie_path('cache_site');
  fs.mkdirSync(site);
  run(gyrolume, ['view', movie, '--web', path.join(site, 'a')], { GYROLUME_PLAYER_CACHE_BYTES: '300K' });
  // Someone's own description of the movie, without the budget.
  const description = JSON.parse(fs.readFileSync(path.join(site, 'a', 'movie.json'), 'utf8'));
  assert.strictEqual(description.cache_bytes, 307200);
  delete description.cache_bytes;
  fs.writeFileSync(path.join(site, 'a', 'own.json'), JSON.stringify(description));
  fs.writeFileSync(path.join(site, 'index.html'), `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="a/player.css"><script src="a/player.js" defer></script></head><body>
<gyrolume-player src="a/movie.json"></gyrolume-player>
<gyrolume-player src="a/movie.json" cache-bytes="150K"></gyrolume-player>
<gyrolume-player src="a/own.json"></gyrolume-player>
<gyrolume-player src="a/own.json" data-cache-bytes="1m"></gyrolume-player>
</body></html>`);
  const { server, origin } = await serve(site);
  const embedding = await context.browser.newPage({ viewport: { width: 400, height: 1400 } });
  try {
    await embedding.goto(`${origin}/index.html`);
    await embedding.waitForFunction(() => [...document.querySelectorAll('gyrolume-player')].every((p) => p.dataset.state === 'ready'));
    const budgets = await embedding.$$eval('gyrolume-player', (players) => players.map((p) => [p.dataset.cacheBytes, p.dataset.capacity]));
    assert.deepStrictEqual(budgets, [['307200', '4'], ['153600', '2'], [String(256 * 1024 * 1024), '1024'], ['1048576', '13']]);
  } finally {
    await embedding.close();
    server.close();
  }
});

// The player draws a photo in the colours the browser shows it in an <img>: an Adobe RGB photo
// by its profile, a CMYK photo by its inks, each through convert, the movie and its page.
test('an Adobe RGB photo and a CMYK photo show the same colours in the player as in an <img>', async () => {
  run(colour_photos_writer, [movie_path('')]);
  for (const name of ['adobe_rgb.jpg', 'cmyk.jpg']) {
    const photo = movie_path(name);
    const movie = movie_path(`${name}.mov`);
    run(gyrolume, ['convert', photo, '-o', movie, '--columns', '1']);
    const { page, errors } = await open(movie);
    try {
      await shown(page, 0);
      assert.deepStrictEqual(errors, []);
      const pixels = await canvas_pixels(page);
      const centre = (24 * 64 + 32) * 4;
      const player = [...pixels.subarray(centre, centre + 3)];
      const shown_alone = await page.evaluate(async (source) => {
        const image = new Image();
        image.src = source;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.naturalWidth;
        canvas.height = image.naturalHeight;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return Array.from(context.getImageData(32, 24, 1, 1).data.slice(0, 3));
      }, `data:image/jpeg;base64,${fs.readFileSync(photo).toString('base64')}`);
      for (let c = 0; c < 3; c++) assert.ok(Math.abs(player[c] - shown_alone[c]) <= 2, `${name}: ${player} in the player, ${shown_alone} in an <img>`);
      // The Adobe RGB photo's values are not what is shown: its profile was applied.
      if (name === 'adobe_rgb.jpg') assert.ok(Math.abs(player[0] - 40) > 20, `${name}: ${player}`);
    } finally {
      await page.close();
    }
  }
});
