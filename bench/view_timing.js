// Loads each page named on the command line five times in headless Chromium and prints a table of
// medians beside the goals: the initial view painted within 200 ms of navigation, and the player
// ready to turn as soon as the browser has parsed the page (within a frame, 16 ms, of it). The views
// decoded ahead are those the cache holds, nearest first, up to its memory budget.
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
    new PerformanceObserver((list) => {
      const entry = list.getEntries().find((e) => e.identifier === 'gyrolume-first-view');
      const navigation = performance.getEntriesByType('navigation')[0];
      resolve({
        painted: entry ? entry.renderTime : NaN,
        parsed: navigation.domInteractive,
        loaded: navigation.loadEventStart,
        ready: Number(document.getElementById('gyrolume-player').dataset.readyAt),
      });
    }).observe({ type: 'element', buffered: true });
  }));
  await page.close();
  return { ...figures, all_decoded: ahead[0], decoded: ahead[1] };
}

(async () => {
  const browser = await chromium.launch({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium', headless: true });
  console.log('| page | size | initial view painted (ms) | goal | page parsed (ms) | ready to turn (ms) | goal | views decoded ahead | decoded by (ms) |');
  console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|');
  for (const file of process.argv.slice(2)) {
    const samples = [];
    for (let i = 0; i < runs; i++) samples.push(await measure(browser, file));
    const pick = (name) => median(samples.map((s) => s[name]));
    const size = (fs.statSync(file).size / (1 << 20)).toFixed(1);
    console.log(`| ${path.basename(file)} | ${size} MiB | ${ms(pick('painted'))} | ≤ 200 | ${ms(pick('parsed'))} | ` +
      `${ms(pick('ready'))} | ≤ ${ms(pick('parsed'))} + 16 | ${pick('decoded')} | ${ms(pick('all_decoded'))} |`);
  }
  await browser.close();
})();
