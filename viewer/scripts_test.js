'use strict';
// The pages carry the player's scripts inlined and unminified: their sum is held to 70 KB.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const max_page_script_bytes = 70 * 1024;

// The scripts of scripts.txt that run in the pages, in their order.
function page_scripts() {
  return fs.readFileSync(path.join(__dirname, 'scripts.txt'), 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => line.split(' '))
    .filter(([, where]) => where === 'both' || where === 'pages')
    .map(([name]) => name);
}

test('the pages\u2019 script stays within 70 KB', () => {
  const scripts = page_scripts();
  assert.ok(scripts.includes('player.js') && scripts.includes('player_element.js'), scripts.join(' '));
  const bytes = scripts.reduce((sum, name) => sum + fs.statSync(path.join(__dirname, name)).size, 0);
  assert.ok(bytes <= max_page_script_bytes, `the pages' script is ${bytes} bytes, over ${max_page_script_bytes}`);
});
