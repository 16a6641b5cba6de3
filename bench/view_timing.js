// Loads each page named on the command line five times in headless Chromium and prints a table of
// medians beside the goals: the initial view painted within 150 ms of navigation, the player ready
// to turn within 600 ms, and a scripted drag of one second, a column a frame once the views near
// the initial one are decoded, painting at least 50 views a second and skipping none (a view is
// skipped when the canvas still shows another as the drag reaches it). The views decoded ahead are
// those the cache holds, nearest first, up to its memory budget. Last, the size of the player's
// scripts in the web folder named by --script.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require(path.join(__dirname, '..', 'tests', 'viewer', 'node_modules', 'playwright-core'));

const runs = 5;
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(0);

async function measure(browser, file) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  await page.goto(`file://${file}`);
  await page.waitForFunction(() => {
    const root = document.getElementById('gyrolume-player');
    const movie = JSON.parse(document.getElementById('gyrolume-movie').textContent);
    return root.dataset.state === 'ready' &&
      Number(root.dataset.decoded) >= Math.min(movie.frames.length, Number(root.dataset.capacity));
  }, null, { timeout: 60000, polling: 10 });
  const ahead = await page.evaluate(() => [performance.now(), Number(document.getElementById('gyrolume-player').dataset.decoded)]);
  const figures = await page.evaluate(() => new Promise((resolve) => {
    // A page whose first view was never painted on its own (the player came first) has no entry.
    setTimeout(() => resolve({ painted: NaN, parsed: NaN, ready: NaN }), 5000);
    new PerformanceObserver((list) => {
      const entry = list.getEntries().find((e) => e.identifier === 'gyrolume-first-view');
      const navigation = performance.getEntriesByType('navigation')[0];
      resolve({
        painted: entry ? entry.renderTime : NaN,
        parsed: navigation.domInteractive,
        ready: Number(document.getElementById('gyrolume-player').dataset.readyAt),
      });
    }).observe({ type: 'element', buffered: true });
  }));
  const drag = await page.evaluate(() => new Promise((resolve) => {
    const root = document.getElementById('gyrolume-player');
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    const step = box.width / Number(root.dataset.columns);
    const y = box.top + box.height / 2;
    const send = (type, x) => canvas.dispatchEvent(new PointerEvent(type, { pointerId: 5, clientX: x, clientY: y,
      bubbles: true, isPrimary: true }));
    send('pointerdown', box.left + 1);
    let painted = 0;
    let skipped = 0;
    let moves = 0;
    let began = null;
    const tick = (now) => {
      if (began === null) began = now;
      if (now - began >= 1000) {
        // Held still before letting go: no glide.
        setTimeout(() => { send('pointerup', box.left + 1 + (moves + 0.5) * step); }, 150);
        resolve({ rate: painted / ((now - began) / 1000), skipped });
        return;
      }
      moves++;
      send('pointermove', box.left + 1 + (moves + 0.5) * step);
      if (root.dataset.shownFrame === root.dataset.frame) painted++;
      else skipped++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
  await page.close();
  return { ...figures, all_decoded: ahead[0], decoded: ahead[1], drag_rate: drag.rate, skipped: drag.skipped };
}

(async () => {
  const args = process.argv.slice(2);
  const script_at = args.indexOf('--script');
  const script = script_at >= 0 ? args.splice(script_at, 2)[1] : null;
  const browser = await chromium.launch({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium', headless: true });
  console.log('| page | size | initial view painted (ms) | goal | page parsed (ms) | ready to turn (ms) | goal | views decoded ahead | decoded by (ms) | drag: views painted a second | goal | views skipped | goal |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
  for (const file of args) {
    const samples = [];
    for (let i = 0; i < runs; i++) samples.push(await measure(browser, file));
    const pick = (name) => median(samples.map((s) => s[name]));
    const size = (fs.statSync(file).size / (1 << 20)).toFixed(1);
    console.log(`| ${path.basename(file)} | ${size} MiB | ${ms(pick('painted'))} | ≤ 150 | ${ms(pick('parsed'))} | ` +
      `${ms(pick('ready'))} | ≤ 600 | ${pick('decoded')} | ${ms(pick('all_decoded'))} | ${pick('drag_rate').toFixed(1)} | ≥ 50 | ` +
      `${Math.max(...samples.map((s) => s.skipped))} | 0 |`);
  }
  if (script) {
    console.log('\n| player script | size (KB) | goal |\n|---|---:|---:|');
    console.log(`| ${path.basename(script)} (not minified) | ${(fs.statSync(script).size / 1024).toFixed(1)} | ≤ 70 |`);
  }
  await browser.close();
})();
