// Takes the picture of the player in the README and docs/player.md, by hand:
//   node tests/viewer/screenshot.js PAGE.html OUT.png [COLUMNS ROWS]
// turning the view by COLUMNS and ROWS with the arrow keys first.
'use strict';
const { chromium } = require('playwright-core');

(async () => {
  const [page_path, out, columns = '0', rows = '0'] = process.argv.slice(2);
  const browser = await chromium.launch({ executablePath: process.env.GYROLUME_CHROMIUM || '/usr/bin/chromium' });
  try {
    const page = await browser.newPage({ viewport: { width: 640, height: 520 } });
    await page.goto(`file://${require('node:path').resolve(page_path)}`);
    await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.shownFrame !== undefined);
    await page.focus('canvas');
    const press = async (key, count) => { for (let i = 0; i < Math.abs(count); i++) await page.keyboard.press(key); };
    await press(Number(columns) < 0 ? 'ArrowLeft' : 'ArrowRight', Number(columns));
    await press(Number(rows) < 0 ? 'ArrowUp' : 'ArrowDown', Number(rows));
    await page.waitForFunction(() => {
      const player = document.getElementById('gyrolume-player').dataset;
      return player.shownFrame === player.frame;
    });
    await page.evaluate(() => document.activeElement.blur());
    await page.screenshot({ path: out });
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
