// How sharp the player is zoomed in, in headless Chromium at a pixel ratio of 2: a web folder of
// photos written with --full-size played in an 800-pixel box, zoomed to 3x about its middle, and
// the sharpness of the middle of a screenshot (the variance of a Laplacian of its grey levels)
// beside the same part of the source photo drawn by the browser at the same scale in an <img>.
// The goal: within 10 % of the source's. The anchor: the same folder without its zoom size, the
// player scaling up its largest web size. Run by bench/view with the folder:
//   node bench/view_zoom.js WEB_FOLDER
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '..', 'tests', 'viewer', 'node_modules', 'playwright-core'));

const web = path.resolve(process.argv[2]);
const description = JSON.parse(fs.readFileSync(path.join(web, 'movie.json'), 'utf8'));
const zoom_size = description.sizes.findIndex((size) => size.zoom);
if (zoom_size < 0) throw new Error(`${web}: no zoom size; write it with --full-size`);
// The description without its zoom size.
const unzoomed = { ...description, sizes: description.sizes.filter((size) => !size.zoom),
  frames: description.frames.map((frame) => ({ ...frame, files: frame.files.filter((file, i) => i !== zoom_size) })) };
const zoom = 3;
const box_width = 800;

const page_of = (body) => `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="stylesheet" href="player.css">
<script src="player.js" defer></script></head><body style="margin: 0">${body}</body></html>`;
const player_page = (source) => page_of(`<div style="width: ${box_width}px"><gyrolume-player src="${source}" loading="eager"></gyrolume-player></div>`);
const pages = {
  '/zoomed.html': player_page('movie.json'),
  '/unzoomed.html': player_page('unzoomed.json'),
};

function serve() {
  const server = http.createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (pages[wanted] !== undefined || wanted === '/unzoomed.json') {
      response.writeHead(200, { 'Content-Type': wanted.endsWith('.json') ? 'application/json' : 'text/html' });
      response.end(pages[wanted] || JSON.stringify(unzoomed));
      return;
    }
    const file = path.join(web, wanted);
    if (!file.startsWith(web + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const types = { '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.jpg': 'image/jpeg', '.png': 'image/png' };
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The variance of the 4-neighbour Laplacian of a PNG's grey levels, computed by the browser.
function sharpness(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const grey = (x, y) => { const i = 4 * (y * width + x); return 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]; };
    let sum = 0;
    let squares = 0;
    let n = 0;
    for (let y = 1; y < height - 1; y++) {
      for (let x = 1; x < width - 1; x++) {
        const laplacian = grey(x - 1, y) + grey(x + 1, y) + grey(x, y - 1) + grey(x, y + 1) - 4 * grey(x, y);
        sum += laplacian;
        squares += laplacian * laplacian;
        n++;
      }
    }
    return squares / n - (sum / n) ** 2;
  }, png.toString('base64'));
}

// The middle of the picture, a third of its box each way, in CSS pixels.
const middle = (box) => ({ x: box.x + box.width / 3, y: box.y + box.height / 3, width: box.width / 3, height: box.height / 3 });

// The player zoomed to 3x about its middle, once still and drawn from what it loads for the zoom.
async function player_shot(browser, origin, name) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 }, deviceScaleFactor: 2 });
  await page.goto(`${origin}/${name}.html`);
  await page.waitForFunction(() => document.querySelector('gyrolume-player').dataset.state === 'ready', null, { timeout: 60000 });
  await page.evaluate((scale) => document.querySelector('gyrolume-player').zoomTo(scale), zoom);
  if (name === 'zoomed') {
    await page.waitForFunction(() => { const root = document.querySelector('gyrolume-player'); return root.dataset.sharpFrame === root.dataset.frame; },
      null, { timeout: 60000 });
  }
  await page.waitForTimeout(500);
  const box = await page.locator('gyrolume-player canvas').boundingBox();
  const shot = await page.screenshot({ clip: middle(box) });
  const size = await page.evaluate(() => document.querySelector('gyrolume-player').dataset.zoom);
  await page.close();
  return { shot, box, scale: Number(size) };
}

// The source photo in an <img> at the same scale and place: the box shows its middle third.
async function source_shot(browser, origin, box) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 }, deviceScaleFactor: 2 });
  const file = description.frames[0].files[zoom_size];
  await page.setContent(`<!DOCTYPE html><html><body style="margin: 0"><div style="position: absolute; left: ${box.x}px; top: ${box.y}px;
width: ${box.width}px; height: ${box.height}px; overflow: hidden"><img src="${origin}/${file}" style="position: absolute;
left: ${-box.width * (zoom - 1) / 2}px; top: ${-box.height * (zoom - 1) / 2}px; width: ${box.width * zoom}px; height: ${box.height * zoom}px"></div></body></html>`);
  await page.waitForFunction(() => document.querySelector('img').complete && document.querySelector('img').naturalWidth > 0);
  await page.evaluate(() => document.querySelector('img').decode());
  await page.waitForTimeout(200);
  const shot = await page.screenshot({ clip: middle(box) });
  await page.close();
  return shot;
}

(async () => {
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium', headless: true });
  const zoomed = await player_shot(browser, origin, 'zoomed');
  const unzoomed_shot = await player_shot(browser, origin, 'unzoomed');
  const scratch = await browser.newPage();
  const source = await sharpness(scratch, await source_shot(browser, origin, zoomed.box));
  const player = await sharpness(scratch, zoomed.shot);
  const anchor = await sharpness(scratch, unzoomed_shot.shot);
  const sizes = description.sizes.map((size) => `${size.width}${size.zoom ? ' (zoom)' : ''}`).join(', ');
  const source_size = description.sizes[zoom_size];
  console.log(`\nSharpness zoomed in: ${description.frames.length} photos of ${source_size.width}x${source_size.height}, sizes ${sizes}, ` +
    `a ${box_width}-pixel box at a pixel ratio of 2, zoomed ${zoomed.scale}x (the variance of a Laplacian of the middle of the picture):\n`);
  console.log('| picture | sharpness | of the source\'s | goal |\n|---|---:|---:|---:|');
  console.log(`| the source photo in an <img> at the same scale | ${source.toFixed(1)} | 100 % | |`);
  console.log(`| the player, with its zoom size | ${player.toFixed(1)} | ${(100 * player / source).toFixed(1)} % | 90 to 110 % |`);
  console.log(`| the player without a zoom size (anchor) | ${anchor.toFixed(1)} | ${(100 * anchor / source).toFixed(1)} % | |`);
  await browser.close();
  server.close();
})();
