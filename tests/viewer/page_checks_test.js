// The pages as the checkers that web teams run in their own CI see them, in Debian's chromium:
// axe-core's WCAG 2.0 and 2.1 A and AA rules on the single page, a web folder's index, a page of
// two players, a player zoomed and one in fullscreen, a movie of two nodes and viewer/index.html
// (best practices reported, those of landmarks held to); html-validate's recommended rules on every
// kind of page the builder writes and on viewer/index.html; a page under a strict content security
// policy (no inline script, no eval) whose players play; and the element's reference in
// docs/player.md.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
  context, work, gyrolume, nodes_writer, run, movie_path, ffmpeg_movie, open, open_picked, state, shown, serve,
} = require('./chromium_support.js');

// The checkers come with playwright-core from the lock file; a tree installed before them is
// skipped with the command that brings them.
function checker_or_skip(name) {
  try {
    return require.resolve(name);
  } catch {
    console.log(`skipped: ${name} is not installed; \`npm ci --prefix tests/viewer\` installs it`);
    process.exit(77);
  }
}
const { HtmlValidate } = require(checker_or_skip('html-validate'));
const axe_source = fs.readFileSync(checker_or_skip('axe-core/axe.min.js'), 'utf8');
const wcag_a_and_aa = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// Best practices held to as firmly: the page's content inside landmarks, one of them its main.
const held_practices = ['landmark-one-main', 'region'];

// The violations of the A and AA rules, one line each; best practices are printed for the reader.
async function axe_violations(page, what) {
  // Evaluated by the browser's debugger, which no content security policy of the page holds back.
  await page.evaluate(axe_source);
  const results = await page.evaluate((tags) => globalThis.axe.run(document, {
    runOnly: { type: 'tag', values: tags },
    // An A rule that axe-core still calls experimental: a control's name holds its visible text,
    // so that speech input can reach it by what it shows.
    rules: { 'label-content-name-mismatch': { enabled: true } },
    resultTypes: ['violations'],
  }), [...wcag_a_and_aa, 'best-practice']);
  const describe = (v) => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`;
  const failing = results.violations.filter((v) =>
    held_practices.includes(v.id) || v.tags.some((tag) => wcag_a_and_aa.includes(tag)));
  for (const v of results.violations.filter((v) => !failing.includes(v))) console.log(`${what}: best practice: ${describe(v)}`);
  return failing.map(describe);
}

// The default scene as the module captures it, small.
let captured;
function capture() {
  if (!captured) {
    captured = movie_path('captured.mov');
    run(gyrolume, ['capture', '-o', captured, '--columns', '8', '--rows', '3', '--size', '160x120']);
  }
  return captured;
}

// A web folder of the capture, served, with pages of our own beside it.
// Each site marks two hotspots: a point of the scene, and a link at one place in every view.
async function served_site(name, pages = {}) {
  const site = path.join(work, name);
  const spots = movie_path(`${name}-spots.json`);
  fs.writeFileSync(spots, JSON.stringify({ hotspots: [{ id: 'part', label: 'A part', at: [0.5, 0.5, 0.5] },
    { id: 'more', label: 'More about it', link: 'index.html#more', views: { 0: [20, 20], 8: [20, 20], 16: [20, 20] } }] }));
  run(gyrolume, ['view', capture(), '--web', site, '--hotspots', spots]);
  for (const [file, html] of Object.entries(pages)) fs.writeFileSync(path.join(site, file), html);
  return { site, ...(await serve(site)) };
}

function embedding_page(title, { csp = '', players = 1 } = {}) {
  const policy = csp ? `<meta http-equiv="Content-Security-Policy" content="${csp}">\n` : '';
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
${policy}<title>${title}</title>
<link rel="stylesheet" href="player.css">
<script src="player.js" defer></script>
</head>
<body>
<main>
<h1>${title}</h1>
${'<gyrolume-player src="movie.json"></gyrolume-player>\n'.repeat(players)}</main>
</body>
</html>
`;
}

async function ready_players(page, count) {
  await page.waitForFunction((n) => {
    const players = document.querySelectorAll('gyrolume-player');
    return players.length === n && [...players].every((p) => p.dataset.state === 'ready');
  }, count);
}

test('axe-core finds no violation of the A and AA rules on the single page, plain, zoomed and in fullscreen', async () => {
  const { page, errors } = await open(capture());
  await shown(page, Number((await state(page)).frame));
  assert.deepStrictEqual(await axe_violations(page, 'the single page'), []);

  await page.focus('canvas');
  await page.keyboard.press('+');
  await page.waitForFunction(() => Number(document.getElementById('gyrolume-player').dataset.zoom) > 1);
  assert.deepStrictEqual(await axe_violations(page, 'the single page, zoomed'), []);

  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('gyrolume-player'));
  assert.deepStrictEqual(await axe_violations(page, 'the single page in fullscreen'), []);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('axe-core finds no violation of the A and AA rules on a web folder\'s index or on a page of two players', async () => {
  const { server, origin } = await served_site('axe_site', { 'two.html': embedding_page('Two players', { players: 2 }) });
  try {
    const page = await context.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${origin}/`);
    await ready_players(page, 1);
    assert.deepStrictEqual(await axe_violations(page, 'the web folder\'s index'), []);

    await page.goto(`${origin}/two.html`);
    await ready_players(page, 2);
    assert.deepStrictEqual(await axe_violations(page, 'a page of two players'), []);
    assert.deepStrictEqual(errors, []);
    await page.close();
  } finally {
    server.close();
  }
});

test('axe-core finds no violation of the A and AA rules on the page of a movie of two nodes, its list of nodes among them', async () => {
  const frames = ffmpeg_movie('axe_nodes_frames.mov', ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg']);
  const movie = movie_path('axe_nodes.mov');
  run(nodes_writer, [movie, frames, '4', '3', 'object']);
  const { page, errors } = await open(movie);
  await shown(page, 0);
  assert.strictEqual(await page.isVisible('.gyrolume-nodes'), true);
  assert.deepStrictEqual(await axe_violations(page, 'the page of two nodes'), []);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

test('axe-core finds no violation of the A and AA rules on viewer/index.html playing a file chosen there', async () => {
  const { page, errors } = await open_picked(capture());
  await page.waitForFunction(() => document.getElementById('gyrolume-player').dataset.state === 'ready');
  assert.deepStrictEqual(await axe_violations(page, 'viewer/index.html'), []);
  assert.deepStrictEqual(errors, []);
  await page.close();
});

// A hostile name (markup, quotes, an ampersand, a comment's start, and longer than a title may be)
// for the movie whose name the page takes for its title.
const hostile_name = `<!-- <b>Tom & "Jerry's" <script> ${'and a name as long as a shop gives its products '.repeat(2)}`;

test('html-validate\'s recommended rules pass every kind of page the builder writes', async () => {
  const pages = [];
  const single = (movie, name) => {
    const html = path.join(work, `${name}.html`);
    run(gyrolume, ['view', movie, '-o', html]);
    pages.push(html);
  };
  const web = (input, name, extra = []) => {
    const folder = path.join(work, name);
    run(gyrolume, ['view', ...input, '--web', folder, ...extra]);
    pages.push(path.join(folder, 'index.html'));
  };
  single(capture(), 'valid_capture');
  web([capture()], 'valid_capture_site');

  const shoot = path.join(work, 'valid_shoot');
  fs.mkdirSync(shoot);
  run('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=12', '-frames:v', '12', '-q:v', '4',
    path.join(shoot, 'IMG_%04d.jpg')]);
  const spin = path.join(work, 'valid_spin.html');
  run(gyrolume, ['view', shoot, '--columns', '12', '-o', spin]);
  pages.push(spin);
  web([shoot, '--columns', '12'], 'valid_spin_site');

  const frames = ffmpeg_movie('valid_nodes_frames.mov', ['-frames:v', '12', '-c:v', 'mjpeg', '-q:v', '3', '-vtag', 'jpeg']);
  const nodes = movie_path('valid_nodes.mov');
  run(nodes_writer, [nodes, frames, '4', '3', 'object']);
  single(nodes, 'valid_nodes');
  web([nodes], 'valid_nodes_site');

  const hostile = movie_path(`${hostile_name}.mov`);
  fs.copyFileSync(capture(), hostile);
  single(hostile, 'valid_hostile');
  web([hostile], 'valid_hostile_site');

  // And the page that plays a file chosen in it, which ships beside the player's scripts.
  pages.push(path.join(__dirname, '..', '..', 'viewer', 'index.html'));

  const validator = new HtmlValidate({ extends: ['html-validate:recommended'] });
  const faults = [];
  for (const file of pages) {
    const report = await validator.validateFile(file);
    for (const result of report.results)
      for (const m of result.messages) faults.push(`${path.relative(work, file)}:${m.line}:${m.column}: ${m.ruleId}: ${m.message}`);
  }
  assert.deepStrictEqual(faults, []);
});

test('a page under a strict content security policy, no inline script and no eval, plays its players', async () => {
  const csp = "default-src 'self'; img-src 'self' blob:";
  const { server, origin } = await served_site('strict_site', { 'strict.html': embedding_page('Strict', { csp, players: 2 }) });
  try {
    const page = await context.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    // Every refusal of the policy, as the page itself hears of it.
    await page.addInitScript(() => {
      globalThis.refused = [];
      document.addEventListener('securitypolicyviolation',
        (event) => globalThis.refused.push(`${event.violatedDirective}: ${event.blockedURI}`));
    });
    await page.goto(`${origin}/strict.html`);
    await ready_players(page, 2);
    const player = page.locator('gyrolume-player').first();
    const before = await player.getAttribute('data-column');
    const box = await player.locator('canvas').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2, { steps: 8 });
    await page.mouse.up();
    await page.waitForFunction((b) => document.querySelector('gyrolume-player').dataset.column !== b, before);
    const column = await player.getAttribute('data-column');
    await page.waitForFunction((c) => document.querySelector('gyrolume-player').dataset.shownFrame !== undefined &&
      document.querySelector('gyrolume-player').dataset.column === c, column);
    assert.deepStrictEqual(await page.evaluate(() => globalThis.refused), []);
    assert.deepStrictEqual(errors, []);
    await page.close();
  } finally {
    server.close();
  }
});

// The element's reference in docs/player.md, one table of attributes, events, methods and
// properties, against the element itself: every attribute it reads (as itself or with data-
// before it), every method and property it has and every event it fires while it opens, turns
// and zooms stands in the table, and the table names nothing else.
test('docs/player.md names every attribute, event, method and property of the element', async () => {
  const guide = fs.readFileSync(path.join(__dirname, '..', '..', 'docs', 'player.md'), 'utf8');
  // The names in a row's second cell ("`width`, `height`"), a method's without its arguments.
  const documented = (kind) => [...guide.matchAll(new RegExp(`^\\| ${kind} \\| ([^|]+) \\|`, 'gm'))]
    .flatMap((row) => [...row[1].matchAll(/`([^`(]+)[^`]*`/g)].map((name) => name[1])).sort();
  const { server, origin } = await served_site('reference_site', { 'reference.html': embedding_page('Reference') });
  try {
    const page = await context.browser.newPage();
    await page.addInitScript(() => {
      globalThis.attributes_read = new Set();
      const read = Element.prototype.getAttribute;
      Element.prototype.getAttribute = function (name) {
        if (this.localName === 'gyrolume-player') globalThis.attributes_read.add(name.replace(/^data-/, ''));
        return read.call(this, name);
      };
      globalThis.events_fired = new Set();
      const dispatch = EventTarget.prototype.dispatchEvent;
      EventTarget.prototype.dispatchEvent = function (event) {
        if (this.localName === 'gyrolume-player' && event instanceof CustomEvent) globalThis.events_fired.add(event.type);
        return dispatch.call(this, event);
      };
    });
    await page.goto(`${origin}/reference.html`);
    await ready_players(page, 1);
    await page.evaluate(() => {
      const player = document.querySelector('gyrolume-player');
      player.goTo(1, 2);
      player.zoomTo(2);
      player.querySelector('.gyrolume-hotspot[data-id="part"]').click();
    });
    await page.waitForFunction(() => ['view-change', 'zoom-change', 'hotspot-click'].every((type) => globalThis.events_fired.has(type)));
    const element = await page.evaluate(() => {
      const prototype = customElements.get('gyrolume-player').prototype;
      const names = Object.getOwnPropertyNames(prototype).filter((n) => n !== 'constructor' && !n.endsWith('Callback'));
      const is_property = (n) => Object.getOwnPropertyDescriptor(prototype, n).get !== undefined;
      return { attributes: [...globalThis.attributes_read].sort(), events: [...globalThis.events_fired].sort(),
        methods: names.filter((n) => !is_property(n)).sort(), properties: names.filter(is_property).sort() };
    });
    assert.deepStrictEqual(documented('attribute'), element.attributes, 'the attributes of docs/player.md');
    assert.deepStrictEqual(documented('event'), element.events, 'the events of docs/player.md');
    assert.deepStrictEqual(documented('method'), element.methods, 'the methods of docs/player.md');
    assert.deepStrictEqual(documented('property'), element.properties, 'the properties of docs/player.md');
    await page.close();
  } finally {
    server.close();
  }
});
