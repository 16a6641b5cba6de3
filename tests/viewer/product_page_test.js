// The player on a shop's product page, in Debian's chromium: it leaves the page its scroll (a plain
// wheel, a vertical swipe over a one-row movie), keeps its box while it loads, suits a phone,
// checks what the page hands it, saying in the console what it refused or mended, and zoomed in
// puts a photo's own size in place of the picture without a blank between.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { context, gyrolume, run, movie_path, lqt_movie, serve } = require('./chromium_support.js');

// A web folder of each movie under `site`, and a page of text around the players, which load at once
// (loading="eager") unless the body says otherwise.
// `lead`: text before the players too, so that they start below the window.
function product_site(name, movies, body, { lead = true } = {}) {
  const site = movie_path(name);
  fs.mkdirSync(site);
  for (const [folder, options] of Object.entries(movies)) {
    run(gyrolume, ['view', lqt_movie(`${name}_${folder}.mov`, options), '--web', path.join(site, folder)]);
  }
  const text = '<p>' + 'A product described at length. '.repeat(200) + '</p>';
  const eager = body.replace(/<gyrolume-player (?![^>]*loading=)/g, '<gyrolume-player loading="eager" ');
  fs.writeFileSync(path.join(site, 'index.html'), `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="a/player.css"><script src="a/player.js" defer></script></head>
<body style="margin: 0; width: 800px">${lead ? text : ''}${eager}${text}</body></html>`);
  return site;
}

const one_row = { rows: 1, columns: 8, pan: [0, 360, 0], tilt: [0, 0, 0] };
const two_rows = { rows: 2, columns: 8, pan: [0, 360, 0], tilt: [-20, 90, 90] };

async function on_page(site, options, run_test, served = {}) {
  const { server, origin } = await serve(site, served);
  const page = await context.browser.newPage({ viewport: { width: 800, height: 600 }, ...options });
  const errors = [];
  const said = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => said.push(message.text()));
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => [...document.querySelectorAll('gyrolume-player')].every((p) => /ready|error/.test(p.dataset.state)));
    await run_test(page, said);
    assert.deepStrictEqual(errors, []);
  } finally {
    await page.close();
    server.close();
  }
}

// Brings player `index` into the middle of the window and answers its canvas's centre.
async function centre_of(page, index = 0) {
  await page.evaluate((i) => {
    document.querySelectorAll('gyrolume-player')[i].scrollIntoView({ block: 'center' });
  }, index);
  const box = await page.locator('canvas').nth(index).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const zoom_of = (page, index = 0) => page.evaluate((i) => Number(document.querySelectorAll('gyrolume-player')[i].dataset.zoom), index);
const scrolled = (page) => page.evaluate(() => window.scrollY);
// The page's scroll once a fling has ended: the same over 200 ms (at most 5 s).
async function settled_scroll(page) {
  let last = await scrolled(page);
  for (let waited = 0; waited < 5000; waited += 200) {
    await page.waitForTimeout(200);
    const now = await scrolled(page);
    if (now === last) return now;
    last = now;
  }
  return last;
}

test('over a player a plain wheel scrolls the page and says how to zoom; Ctrl + wheel zooms; greedy takes the wheel', async () => {
  const site = product_site('wheel_site', { a: two_rows },
    '<gyrolume-player src="a/movie.json"></gyrolume-player><gyrolume-player src="a/movie.json" gestures="greedy"></gyrolume-player>');
  await on_page(site, {}, async (page) => {
    const { x, y } = await centre_of(page);
    const before = await scrolled(page);
    await page.mouse.move(x, y);
    await page.mouse.wheel(0, 300);
    await page.waitForFunction((b) => window.scrollY > b, before);
    assert.strictEqual(await zoom_of(page), 1);
    assert.strictEqual(await page.locator('.gyrolume-wheel-hint').first().isVisible(), true);
    assert.strictEqual(await page.locator('.gyrolume-wheel-hint').first().textContent(), 'Ctrl + scroll to zoom');

    const centre = await centre_of(page);
    const held = await scrolled(page);
    await page.mouse.move(centre.x, centre.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -300);
    await page.keyboard.up('Control');
    await page.waitForFunction(() => Number(document.querySelector('gyrolume-player').dataset.zoom) > 1);
    assert.strictEqual(await scrolled(page), held);
    assert.strictEqual(await page.locator('.gyrolume-wheel-hint').first().isVisible(), false);

    const greedy = await centre_of(page, 1);
    const kept = await scrolled(page);
    await page.mouse.move(greedy.x, greedy.y);
    await page.mouse.wheel(0, -300);
    await page.waitForFunction(() => Number(document.querySelectorAll('gyrolume-player')[1].dataset.zoom) > 1);
    assert.strictEqual(await scrolled(page), kept);
  });
});

// A swipe as a finger makes it, through the browser's own touch handling, so that touch-action counts.
async function swipe(page, x, y, dx, dy) {
  const session = await page.context().newCDPSession(page);
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let i = 1; i <= 10; i++) {
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + dx * i / 10, y: y + dy * i / 10 }] });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
  await page.waitForTimeout(300);
}

test('a vertical swipe scrolls the page over a one-row movie, and turns the rows of a movie that has them', async () => {
  const site = product_site('swipe_site', { a: one_row, b: two_rows },
    '<gyrolume-player src="a/movie.json"></gyrolume-player><gyrolume-player src="b/movie.json"></gyrolume-player>');
  await on_page(site, { hasTouch: true }, async (page) => {
    let { x, y } = await centre_of(page, 0);
    let before = await scrolled(page);
    await swipe(page, x, y, 0, -200);
    assert.ok(await scrolled(page) > before + 100, `scrolled from ${before} to ${await scrolled(page)}`);
    assert.strictEqual(await page.evaluate(() => document.querySelector('canvas').style.touchAction), 'pan-y');

    ({ x, y } = await centre_of(page, 1));
    before = await settled_scroll(page);  // the first swipe's fling may still be moving the page
    // Down from the top row: the next row, and the page stays where it is.
    await swipe(page, x, y, 0, 200);
    assert.strictEqual(await settled_scroll(page), before);
    assert.strictEqual(await page.evaluate(() => document.querySelectorAll('gyrolume-player')[1].dataset.row), '1');
  });
});

// The layout shifts the browser saw from navigation until the players are ready and have drawn.
async function layout_shift(page) {
  return page.evaluate(() => new Promise((resolve) => {
    let total = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (!entry.hadRecentInput) total += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
    setTimeout(() => resolve(total), 500);
  }));
}

test('the bare element and the snippet keep their box while they load: no layout shift', async () => {
  // Frames of 2:1, which a box of 4:3 taken first would have to leave.
  const wide = { rows: 1, columns: 8, width: 240, height: 120, pan: [0, 360, 0], tilt: [0, 0, 0] };
  const probe = movie_path('snippet_probe');
  run(gyrolume, ['view', lqt_movie('snippet_probe.mov', wide), '--web', probe]);
  const index = fs.readFileSync(path.join(probe, 'index.html'), 'utf8');
  const snippet = /&lt;gyrolume-player[\s\S]*?&lt;\/gyrolume-player&gt;/.exec(index)[0]
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&')
    .replace(/snippet_probe\//g, 'a/');
  assert.match(snippet, / width="240" height="120"/);
  for (const [name, body] of [['bare', '<gyrolume-player src="a/movie.json"></gyrolume-player>'], ['snippet', snippet]]) {
    const site = product_site(`shift_${name}`, { a: wide }, body, { lead: false });
    await on_page(site, {}, async (page) => {
      const shift = await layout_shift(page);
      assert.ok(shift <= 0.01, `${name}: cumulative layout shift ${shift}`);
      // The picture fills the box the snippet gave; the bare element's 4:3 box holds it whole.
      const canvas = await page.locator('canvas').boundingBox();
      assert.deepStrictEqual([Math.round(canvas.width), Math.round(canvas.height)], [800, 400], name);
    }, { delay: (wanted) => (/\.(js|json|jpg)$/.test(wanted) ? 300 : 0) });  // painted before the player comes
  }
});

test('on a touch screen the hint says swipe, the buttons are a finger wide, and a movie of one view has no hint', async () => {
  const site = product_site('phone_site', { a: one_row, b: { rows: 1, columns: 1, pan: [0, 0, 0], tilt: [0, 0, 0] } },
    '<gyrolume-player src="a/movie.json"></gyrolume-player><gyrolume-player src="b/movie.json"></gyrolume-player>');
  await on_page(site, { hasTouch: true, isMobile: true, viewport: { width: 390, height: 800 } }, async (page) => {
    assert.strictEqual(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
    const hints = await page.$$eval('.gyrolume-hint', (all) => all.map((h) => [h.hidden, h.textContent]));
    assert.deepStrictEqual(hints, [[false, '360\u00b0swipe to turn'], [true, '360\u00b0swipe to turn']]);
    const buttons = await page.$$eval('gyrolume-player:first-of-type .gyrolume-controls button:not([hidden])',
      (all) => all.map((b) => [b.getBoundingClientRect().width, b.getBoundingClientRect().height]));
    assert.ok(buttons.length >= 4 && buttons.every(([w, h]) => w >= 44 && h >= 44), JSON.stringify(buttons));
  });
});

test('a hostile description is refused naming its field, a mended value is said once, a bad argument changes nothing', async () => {
  const site = product_site('checked_site', { a: two_rows },
    '<gyrolume-player id="good" src="a/movie.json" spin-speed="100" cache-bytes="lots" gestures="sometimes"></gyrolume-player>' +
    '<gyrolume-player id="huge" src="a/huge.json"></gyrolume-player><gyrolume-player id="node" src="a/node.json"></gyrolume-player>');
  const description = JSON.parse(fs.readFileSync(path.join(site, 'a', 'movie.json'), 'utf8'));
  fs.writeFileSync(path.join(site, 'a', 'huge.json'),
    JSON.stringify({ ...description, nodes: [{ ...description.nodes[0], grid: { ...description.nodes[0].grid, columns: 1e300 } }] }));
  fs.writeFileSync(path.join(site, 'a', 'node.json'), JSON.stringify({ ...description, initial_node: 9 }));
  await on_page(site, {}, async (page, said) => {
    const states = await page.$$eval('gyrolume-player', (all) => all.map((p) => p.dataset.state));
    assert.deepStrictEqual(states, ['ready', 'error', 'ready']);
    assert.strictEqual(await page.textContent('#huge .gyrolume-message'),
      'This movie cannot be shown: nodes[0].grid.columns is 1e+300, not a whole number from 1 to 32767.');
    const before = await page.evaluate(() => document.getElementById('good').view);
    await page.evaluate(() => {
      const good = document.getElementById('good');
      good.goTo('x', 'y');
      good.zoomTo('lots');
    });
    assert.deepStrictEqual(await page.evaluate(() => document.getElementById('good').view), before);
    assert.doesNotMatch(await page.textContent('#good .gyrolume-status'), /NaN/);
    await page.evaluate(() => document.getElementById('good').goTo(99, -3));
    assert.deepStrictEqual(await page.evaluate(() => document.getElementById('good').view), { row: 1, column: 0 });
    await page.evaluate(() => document.getElementById('good').zoomTo(50));
    assert.strictEqual(await page.evaluate(() => document.getElementById('good').zoom), 2);
    assert.deepStrictEqual(said.sort(), [
      'gyrolume-player: a/huge.json: nodes[0].grid.columns is 1e+300, not a whole number from 1 to 32767',
      'gyrolume-player: cache-bytes is "lots", not a number of bytes; using the default',
      'gyrolume-player: gestures is "sometimes", not cooperative or greedy; using cooperative',
      'gyrolume-player: goTo column is "y", not a number; ignored',
      'gyrolume-player: goTo column is -3, outside 0 to 7; using 0',
      'gyrolume-player: goTo row is "x", not a number; ignored',
      'gyrolume-player: goTo row is 99, outside 0 to 1; using 1',
      'gyrolume-player: initial_node is 9, not one of the 1 nodes (0 to 0); using 0',
      'gyrolume-player: spin-speed is 100 views a second, outside 2 to 25 views a second; using 25 views a second',
      'gyrolume-player: zoomTo scale is "lots", not a number; ignored',
      'gyrolume-player: zoomTo scale is 50, outside 1 to 2; using 2',
    ]);
  });
});

test('a drag along a row the cache holds decodes nothing again, though the cache cannot hold every view', async () => {
  // 40 frames of 160x120 in the budget: the row of 24 and 16 of the rows beside it.
  const site = product_site('held_row_site', { a: { rows: 3, columns: 24, pan: [0, 360, 0], tilt: [-20, 90, 90] } },
    `<gyrolume-player src="a/movie.json" cache-bytes="${40 * 160 * 120 * 4}"></gyrolume-player>`, { lead: false });
  await on_page(site, {}, async (page) => {
    await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.decoded === '40');
    const before = await page.evaluate(() => ({ ...document.querySelector('gyrolume-player').dataset }));
    assert.strictEqual(before.capacity, '40');
    const box = await page.locator('canvas').boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 5, y);
    await page.mouse.down();
    for (let move = 0; move < 60; move++) {
      const across = move < 30 ? move : 60 - move;  // to the right and back again
      await page.mouse.move(box.x + 5 + across * box.width / 30, y);
    }
    const during = await page.evaluate(() => ({ ...document.querySelector('gyrolume-player').dataset }));
    await page.mouse.up();
    assert.strictEqual(during.row, before.row);
    assert.strictEqual(during.decodes, before.decodes);
  });
});

test('a player loads once it nears the window, unless eager, and out of view keeps only the frame it shows', async () => {
  const site = product_site('lazy_site', { a: two_rows },
    '<gyrolume-player id="lazy" src="a/movie.json" loading="lazy"></gyrolume-player><p style="height: 3000px"></p>' +
    '<gyrolume-player id="eager" src="a/copy.json" loading="eager"></gyrolume-player>', { lead: false });
  fs.copyFileSync(path.join(site, 'a', 'movie.json'), path.join(site, 'a', 'copy.json'));
  // The lazy player is the last thing on the page, far below the window.
  const index = path.join(site, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(/(<gyrolume-player id="lazy"[^]*?<\/gyrolume-player>)([^]*)(<\/body>)/,
    '$2$1$3'));
  const { server, origin, requests } = await serve(site);
  const page = await context.browser.newPage({ viewport: { width: 800, height: 600 } });
  try {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => document.getElementById('eager').dataset.state === 'ready');
    assert.ok(requests.includes('/a/copy.json'));
    assert.ok(!requests.includes('/a/movie.json'), requests.join(' '));
    await page.evaluate(() => document.getElementById('lazy').scrollIntoView());
    await page.waitForFunction(() => Number(document.getElementById('lazy').dataset.decoded) === 16);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.waitForFunction(() => document.getElementById('lazy').dataset.decoded === '1');
    assert.strictEqual(await page.evaluate(() => document.getElementById('lazy').dataset.shownFrame), '0');
  } finally {
    await page.close();
    server.close();
  }
});

test('the frames come at the size the box needs at the screen\'s density, and the view zoomed into at its zoom size', async () => {
  const site = product_site('sizes_site', { a: one_row }, '<div style="width: 400px"><gyrolume-player src="a/movie.json"></gyrolume-player></div>',
    { lead: false });
  // A description of three sizes, each frame's file in a folder of its size.
  const folder = path.join(site, 'a');
  const description = JSON.parse(fs.readFileSync(path.join(folder, 'movie.json'), 'utf8'));
  const sizes = [[480, 360, false], [960, 720, false], [1920, 1440, true]];
  description.sizes = sizes.map(([width, height, zoom]) => ({ width, height, zoom }));
  for (const frame of description.frames) {
    frame.files = sizes.map(([width]) => frame.file.replace('frames/', `frames/${width}/`));
    for (const file of frame.files) {
      fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
      fs.copyFileSync(path.join(folder, frame.file), path.join(folder, file));
    }
  }
  fs.writeFileSync(path.join(folder, 'movie.json'), JSON.stringify(description));
  for (const [scale, wanted] of [[1, 480], [2, 960]]) {
    const { server, origin, requests } = await serve(site);
    const page = await context.browser.newPage({ viewport: { width: 800, height: 600 }, deviceScaleFactor: scale });
    try {
      await page.goto(`${origin}/index.html`);
      await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.decoded === '8');
      const sized = (width) => requests.filter((r) => r.startsWith(`/a/frames/${width}/`)).length;
      assert.deepStrictEqual([sized(480), sized(960), sized(1920)], [wanted === 480 ? 8 : 0, wanted === 960 ? 8 : 0, 0], `scale ${scale}`);
      await page.evaluate(() => document.querySelector('gyrolume-player').zoomTo(2));
      await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.sharpFrame === '0');
      assert.deepStrictEqual(requests.filter((r) => r.startsWith('/a/frames/1920/')), [`/a/frames/1920/${path.basename(description.frames[0].file)}`]);
    } finally {
      await page.close();
      server.close();
    }
  }
});

test('zoomed in, the photo\'s own size replaces the picture in place, with no frame of blank', async () => {
  // Photos larger than the largest web size, so that a web folder written with --full-size has a zoom size.
  const photos = movie_path('zoom_photos');
  fs.mkdirSync(photos);
  run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=2400x1800:rate=10', '-frames:v', '4',
    '-vf', 'noise=alls=16:allf=t', '-c:v', 'mjpeg', '-q:v', '3', '-start_number', '1', path.join(photos, 'IMG_%d.jpg')]);
  const site = movie_path('zoom_site');
  fs.mkdirSync(site);
  run(gyrolume, ['view', photos, '--columns', '4', '--web', path.join(site, 'a'), '--full-size']);
  const description = JSON.parse(fs.readFileSync(path.join(site, 'a', 'movie.json'), 'utf8'));
  assert.deepStrictEqual(description.sizes[description.sizes.length - 1], { width: 2400, height: 1800, zoom: true });
  const zoom_file = `a/${description.frames[0].files[description.sizes.length - 1]}`;
  fs.writeFileSync(path.join(site, 'index.html'), `<!DOCTYPE html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="a/player.css"><script src="a/player.js" defer></script></head>
<body style="margin: 0"><div style="width: 401px"><gyrolume-player src="a/movie.json" loading="eager"></gyrolume-player></div></body></html>`);
  // The zoom frame comes late, so that the picture it replaces has been on screen a while.
  await on_page(site, {}, async (page) => {
    const watched = await page.evaluate(async (file) => {
      const root = document.querySelector('gyrolume-player');
      const canvas = root.querySelector('canvas');
      const box = JSON.stringify(canvas.getBoundingClientRect());
      // The zoom frame of its own (the query keeps it apart from the player's in the cache), as
      // the canvas should show it zoomed 3x about its middle.
      const reference = await createImageBitmap(await (await fetch(`${file}?reference`)).blob());
      const drawn = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d');
      drawn.imageSmoothingQuality = 'high';
      drawn.drawImage(reference, reference.width / 3, reference.height / 3, reference.width / 3, reference.height / 3, 0, 0, canvas.width, canvas.height);
      const size = 64;
      const middle = (context) => context.getImageData((canvas.width - size) >> 1, (canvas.height - size) >> 1, size, size).data;
      const wanted = middle(drawn);
      // Each frame the screen shows: the spread of its grey levels and how far it is from the zoom frame.
      const look = () => {
        const data = middle(canvas.getContext('2d'));
        let low = 255;
        let high = 0;
        let difference = 0;
        for (let i = 0; i < data.length; i += 4) {
          const grey = data[i] * 0.299 + data[i + 1] * 0.587 + data[i + 2] * 0.114;
          low = Math.min(low, grey);
          high = Math.max(high, grey);
          for (let c = 0; c < 3; c++) difference += Math.abs(data[i + c] - wanted[i + c]);
        }
        return { spread: high - low, difference: difference / (size * size * 3), sharp: root.dataset.sharpFrame === root.dataset.frame };
      };
      const frames = [];
      root.zoomTo(3);
      return new Promise((resolve) => {
        let after = 0;
        const tick = () => {
          frames.push(look());
          if (frames[frames.length - 1].sharp) after++;
          if (after === 3 || frames.length > 600) {
            const { width, height } = canvas.getBoundingClientRect();
            resolve({ frames, same_canvas: root.querySelector('canvas') === canvas, box_kept: JSON.stringify(canvas.getBoundingClientRect()) === box,
              shown: [width * devicePixelRatio, height * devicePixelRatio], backing: [canvas.width, canvas.height] });
            return;
          }
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
    }, zoom_file);
    const { frames } = watched;
    assert.ok(frames[frames.length - 1].sharp, 'the zoom size came');
    const before = frames.filter((f) => !f.sharp);
    assert.ok(before.length >= 1, `${before.length} frames before the zoom size`);
    // A blank frame is one colour all over: a picture of noise never is.
    for (const [i, f] of frames.entries()) assert.ok(f.spread > 40, `frame ${i}: grey levels spread by ${f.spread} only`);
    // The smaller frame zoomed stands until the zoom frame is drawn in its place.
    const sharp = frames.filter((f) => f.sharp);
    // The filters of two canvases differ over noise: nearer by far is the test.
    const furthest = Math.max(...sharp.map((f) => f.difference));
    const nearest_before = Math.min(...before.map((f) => f.difference));
    assert.ok(furthest < 0.75 * nearest_before, `${furthest} levels from the zoom frame after, ${nearest_before} before`);
    assert.ok(watched.same_canvas && watched.box_kept, 'the same canvas, in the same place');
    // A box of 401 x 300.75 pixels: the canvas takes whole pixels, lest the picture be scaled again on screen.
    assert.deepStrictEqual(watched.shown, watched.backing);
  }, { delay: (wanted) => (wanted.includes('/frames/2400/') ? 300 : 0) });
});
