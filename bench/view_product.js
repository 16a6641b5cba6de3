// The player on a product page, in headless Chromium, beside its goals: the layout shift of the bare
// element and of the snippet while they load (the browser's layout-shift entries), the decodes a
// 60-move drag along a held row repeats, the views a second that drag paints at 6x CPU slowdown and
// its longest frame (the longest a move waits), the same for a drag across the rows, which decodes
// as it goes, with frames decoded in the player's worker and, as the anchor, in the page (a browser
// without workers), and the renderer's memory above an empty page's after ten full turns, for one
// player and for five on one page, each scrolled to as a visitor would. Run by bench/view with the
// web folder of a capture and, if given, the single page of the same capture (its drags as well):
//   node bench/view_product.js WEB_FOLDER [PAGE.html]
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '..', 'tests', 'viewer', 'node_modules', 'playwright-core'));

const web = path.resolve(process.argv[2]);
const single_page = process.argv[3] ? path.resolve(process.argv[3]) : null;
const description = JSON.parse(fs.readFileSync(path.join(web, 'movie.json'), 'utf8'));
const grid = description.nodes[description.initial_node].grid;
const snippet = /&lt;gyrolume-player[\s\S]*?&lt;\/gyrolume-player&gt;/.exec(fs.readFileSync(path.join(web, 'index.html'), 'utf8'))[0]
  .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&')
  .replace(/(src|href)="[^"/<>]*\//g, '$1="site/');
const text = `<p>${'A product described at length. '.repeat(60)}</p>`;
const pages = {
  '/bare.html': '<gyrolume-player src="site/movie.json"></gyrolume-player>',
  '/snippet.html': snippet,
  '/one.html': '<gyrolume-player src="site/movie.json" loading="eager"></gyrolume-player>',
  '/five.html': '<gyrolume-player src="site/movie.json" loading="eager"></gyrolume-player>'.repeat(5),
  '/empty.html': '',
};

function serve() {
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (pages[wanted] !== undefined) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(`<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="stylesheet" href="site/player.css">
<script src="site/player.js" defer></script></head><body style="margin: 0; width: 800px">${pages[wanted]}${text}</body></html>`);
      return;
    }
    const file = path.join(web, wanted.replace(/^\/site\//, ''));
    if (!wanted.startsWith('/site/') || !file.startsWith(web) || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const types = { '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.jpg': 'image/jpeg', '.png': 'image/png' };
    // As a server a little way off: the page is painted before the player's script comes.
    setTimeout(() => {
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(fs.readFileSync(file));
    }, 30);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The resident memory of the renderer processes of the browser whose process is `root`, in MiB; other
// browsers on the machine are not counted.
function renderer_mib(root) {
  const parent_of = (pid) => Number(/PPid:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      let ancestor = Number(pid);
      while (ancestor > 1 && ancestor !== root) ancestor = parent_of(ancestor);
      if (ancestor !== root) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
    } catch (error) {
      // a process that ended meanwhile
    }
  }
  return total;
}

const ready = (page, count) => page.waitForFunction((n) => {
  const players = [...document.querySelectorAll('gyrolume-player')];
  return players.length === n && players.every((p) => p.dataset.state === 'ready');
}, count, { timeout: 60000 });

async function layout_shift(browser, origin, name) {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(`${origin}/${name}.html`);
  await ready(page, 1);
  await page.waitForTimeout(500);
  const shift = await page.evaluate(() => new Promise((resolve) => {
    let total = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (!entry.hadRecentInput) total += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
    setTimeout(() => resolve(total), 100);
  }));
  await page.close();
  return shift;
}

// 60 moves, a column a frame, at `slowdown` times the CPU's cost: along the row held, or with
// `rows` a row every other move as well, down and back, each row's frames decoded as it comes.
// Without `workers` the page has no Worker, and the player decodes its frames itself.
async function drag(browser, url, slowdown, { rows = false, workers = true } = {}) {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  if (!workers) await page.addInitScript(() => { delete globalThis.Worker; });
  const session = await page.context().newCDPSession(page);
  await page.goto(url);
  await page.waitForFunction(() => {
    const root = document.querySelector('.gyrolume-player');
    // Every view the cache holds decoded, none still on its way: what the drag decodes is decoded again.
    return root.dataset.state === 'ready' &&
      Number(root.dataset.decoded) >= Math.min(Number(root.dataset.capacity), Number(root.dataset.columns) * Number(root.dataset.rows));
  }, null, { timeout: 60000 });
  await page.waitForTimeout(1000);
  await session.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
  const result = await page.evaluate(({ columns, grid_rows, rows }) => new Promise((resolve) => {
    // A move waits at most the longest frame before it is handled: that frame is its input delay.
    let longest = 0;
    let last = null;
    const root = document.querySelector('.gyrolume-player');
    const canvas = root.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    const step = box.width / columns;
    const row_step = box.height / grid_rows;
    const send = (type, x, y) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: 7, clientX: x, clientY: y, bubbles: true }));
    const decodes = Number(root.dataset.decodes || 0);
    const top = box.top + 1;
    send('pointerdown', box.left + 1, top);
    let moves = 0;
    let painted = 0;
    let began = null;
    const tick = (now) => {
      if (began === null) began = now;
      if (last !== null) longest = Math.max(longest, now - last);
      last = now;
      if (moves === 60) {
        const seconds = (now - began) / 1000;
        resolve({ rate: painted / seconds, repeated: Number(root.dataset.decodes || 0) - decodes, longest,
          in_worker: globalThis.gyrolume.worker_decodes > 0 });
        send('pointerup', box.left + 1, top);
        return;
      }
      moves++;
      const across = moves <= 30 ? moves : 60 - moves;
      const down = rows ? Math.floor(across / 2) : 0;
      send('pointermove', box.left + 1 + (across + 0.5) * step, top + (down + (rows ? 0.5 : 0)) * row_step);
      if (root.dataset.shownFrame === root.dataset.frame) painted++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }), { columns: grid.columns, grid_rows: grid.rows, rows });
  await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await page.close();
  if (result.in_worker !== workers) throw new Error(`${url}: frames decoded ${result.in_worker ? 'in a worker' : 'in the page'}, not as asked`);
  return result;
}

// The renderer's memory above an empty page's once the players have turned ten times round: one
// browser of its own, whose one page goes from the empty page to the players'.
async function memory(origin, name, count) {
  const launched = await chromium.launchServer({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium', headless: true });
  const browser = await chromium.connect(launched.wsEndpoint());
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(`${origin}/empty.html`);
  await page.waitForTimeout(1000);
  const root = launched.process().pid;
  const base = renderer_mib(root);
  await page.goto(`${origin}/${name}.html`);
  await ready(page, count);
  await page.evaluate(async (columns) => {
    for (const player of document.querySelectorAll('gyrolume-player')) {
      player.scrollIntoView();
      await new Promise((resolve) => setTimeout(resolve, 500));
      for (let step = 0; step < 10 * columns; step++) {
        player.goTo(player.view.row, (player.view.column + 1) % columns);
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
    }
  }, grid.columns);
  await page.waitForTimeout(1000);
  const used = renderer_mib(root) - base;
  const held = await page.evaluate(() => [...document.querySelectorAll('gyrolume-player')].map((p) =>
    Number(p.dataset.decoded) * Number(p.dataset.frameWidth) * Number(p.dataset.frameHeight) * 4 / 1048576));
  const budget = Number(await page.evaluate(() => document.querySelector('gyrolume-player').dataset.cacheBytes)) / 1048576;
  await browser.close();
  await launched.close();
  return { used, held: held.reduce((a, b) => a + b, 0), budget };
}

(async () => {
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium', headless: true });
  const f = (value, digits = 0) => value.toFixed(digits);
  console.log(`\n${grid.columns} x ${grid.rows} on a product page:\n`);
  console.log('| measure | value | goal |\n|---|---:|---:|');
  for (const name of ['bare', 'snippet']) console.log(`| layout shift, ${name} element | ${f(await layout_shift(browser, origin, name), 3)} | ≤ 0.01 |`);
  const plain = await drag(browser, `${origin}/one.html`, 1);
  console.log(`| decodes repeated by a 60-move drag along the held row | ${plain.repeated} | 0 |`);
  console.log('\nDrags at 6x CPU slowdown: views painted a second, and the longest frame (the longest a move waits):\n');
  console.log('| page | drag | decoded in | views a second | goal | longest frame (ms) | goal | decodes repeated in the held row | goal |');
  console.log('|---|---|---|---:|---:|---:|---:|---:|---:|');
  const pages = [['web folder, served', `${origin}/one.html`]];
  if (single_page) pages.push(['single page, from the disk', `file://${single_page}`]);
  for (const [what, url] of pages) {
    for (const rows of [false, true]) {
      for (const workers of [true, false]) {
        const slow = await drag(browser, url, 6, { rows, workers });
        const goal = workers ? [rows ? '' : '≥ 50', '≤ 100', '0'] : ['(anchor)', '', ''];
        console.log(`| ${what} | ${rows ? 'across the rows, decoding' : 'along the held row'} | ${workers ? 'the worker' : 'the page'} | ` +
          `${f(slow.rate, 1)} | ${goal[0]} | ${f(slow.longest)} | ${goal[1]} | ${rows ? '' : slow.repeated} | ${rows ? '' : goal[2]} |`);
      }
    }
  }
  console.log('\n| measure | value | goal |\n|---|---:|---:|');
  const one = await memory(origin, 'one', 1);
  const five = await memory(origin, 'five', 5);
  console.log(`| one player after ten turns: renderer memory above an empty page (MiB) | ${f(one.used)} | ≤ ${f(one.budget + 64)} (budget + 64) |`);
  console.log(`| one player: decoded frames held (MiB) | ${f(one.held)} | ≤ ${f(one.budget)} |`);
  console.log(`| five players after ten turns each (MiB) | ${f(five.used)} | ≤ ${f(1.5 * one.used)} (1.5 x one) |`);
  await browser.close();
  server.close();
})();
