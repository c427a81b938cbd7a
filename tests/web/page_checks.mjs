// The browser build in a real browser: Debian's chromium, headless, driven through the DevTools
// protocol (puppeteer-core, which downloads no browser), the page served from 127.0.0.1.
//
//   MORL_WEB      the folder of the built page (morl.html, morl.js, morl.wasm, the music)
//   MORL_RENDER   the native morl-render, whose stills the canvas must equal
//   MORL_CHROMIUM the browser (default: Debian's /usr/bin/chromium)
//
// Run: node --test tests/web/page_checks.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const WEB = process.env.MORL_WEB || '';
const RENDER = process.env.MORL_RENDER || '';
const CHROMIUM = process.env.MORL_CHROMIUM || '/usr/bin/chromium';
const missing = [[WEB, 'MORL_WEB'], [RENDER, 'MORL_RENDER'], [CHROMIUM, 'MORL_CHROMIUM']]
  .filter(([where]) => !where || !existsSync(where)).map(([, name]) => name);
const skip = missing.length ? `${missing.join(', ')} name nothing here` : false;

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.opus': 'audio/ogg',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};
let server;
let origin;
let browser;
let work;

// The built page's folder served on a port of its own; its origin.
async function servePage() {
  const served = createServer(async (request, answer) => {
    const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname) || 'morl.html';
    try {
      const body = await readFile(path.join(WEB, name));
      answer.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
      answer.end(body);
    } catch {
      answer.writeHead(404);
      answer.end();
    }
  });
  await new Promise((resolve) => served.listen(0, '127.0.0.1', resolve));
  return [served, `http://127.0.0.1:${served.address().port}`];
}

before(async () => {
  if (skip) return;
  work = await mkdtemp(path.join(tmpdir(), 'morl-web-'));
  [server, origin] = await servePage();
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Root needs no sandbox; the music may start at once.
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--force-color-profile=srgb'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) await rm(work, { recursive: true, force: true });
});

async function openPage(query, width = 1280, height = 720, { context = browser, at = origin, touch = false } = {}) {
  const page = await context.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: touch, isMobile: touch });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // Every answer that is not the file asked for (a 404 for an icon the page lacks, say).
  page.failed = [];
  page.on('response', (answer) => { if (answer.status() >= 400) page.failed.push(`${answer.status()} ${answer.url()}`); });
  page.on('requestfailed', (request) => page.failed.push(`${request.failure().errorText} ${request.url()}`));
  await page.goto(`${at}/morl.html?${query}`);
  await page.waitForFunction(() => Module.morl && Module.morl.state !== 'loading', { timeout: 30000 });
  page.errors = errors;
  return page;
}

function nativeStill(width, height, ticks) {
  const file = path.join(work, `native-${width}x${height}-${ticks}.png`);
  execFileSync(RENDER, ['--screen', `${width}x${height}`, '--ticks', String(ticks), '--png', file],
               { env: { ...process.env, XDG_CONFIG_HOME: work } });
  return PNG.sync.read(readFileSync(file));
}

async function canvasAfter(page, ticks) {
  return page.evaluate((count) => {
    for (let tick = 0; tick < count; tick += 1) Module.morlAdvance(25);
    const image = Module.morl.readImage();
    return { width: image.width, height: image.height, data: Array.from(image.data) };
  }, ticks);
}

function differingPixels(native, canvas) {
  assert.equal(canvas.width, native.width);
  assert.equal(canvas.height, native.height);
  let differing = 0;
  for (let at = 0; at < native.width * native.height; at += 1) {
    const n = at * 4;
    if (native.data[n] !== canvas.data[n] || native.data[n + 1] !== canvas.data[n + 1]
        || native.data[n + 2] !== canvas.data[n + 2]) differing += 1;
  }
  return differing;
}

test('the canvas equals the native still, pixel for pixel', { skip }, async () => {
  // 1366 is no multiple of 4: the tiles leave a strip, where glyphs stay.
  for (const [width, height] of [[1280, 720], [1920, 1080], [1366, 768]]) {
    for (const ticks of [1, 43, 100]) {
      const page = await openPage('saver=1&clock=manual&sound=off', width, height);
      // The ticks are counted from the start: the page's own first frame is tick 0.
      const canvas = await canvasAfter(page, ticks);
      const differing = differingPixels(nativeStill(width, height, ticks), canvas);
      assert.equal(differing, 0, `${width}x${height} at ${ticks} ticks: ${differing} pixels differ`);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  }
});

// An 8K canvas, at a device pixel ratio of 1 and of 1.5: the page answers and frames keep
// coming even where a tick takes longer than the timer's interval (a slower machine, made here
// by slowing the page's processor eightfold), and at exact ticks parts of the canvas equal the
// native still's.
test('an 8K canvas answers, draws and equals the native still where it is read', { skip }, async () => {
  const [width, height] = [7680, 4320];
  const native = nativeStill(width, height, 3);
  for (const ratio of [1, 1.5]) {
    const page = await browser.newPage();
    await page.setViewport({ width: width / ratio, height: height / ratio, deviceScaleFactor: ratio });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${origin}/morl.html?saver=1&sound=off`);
    await page.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 60000 });
    const processor = await page.target().createCDPSession();
    await processor.send('Emulation.setCPUThrottlingRate', { rate: 8 });
    // A page that never answers fails here rather than at the suite's limit.
    const answered = (promise, what) => Promise.race([promise, new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`ratio ${ratio}: no answer in 60 s ${what}`)), 60000);
    })]);
    const first = await answered(page.evaluate(() => Module.morl.framesShown()), 'to the frames shown');
    await answered(page.waitForFunction((count) => Module.morl.framesShown() >= count + 5, { timeout: 60000 }, first),
                   'with 5 more frames');
    await processor.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await page.close();

    const still = await browser.newPage();
    await still.setViewport({ width: width / ratio, height: height / ratio, deviceScaleFactor: ratio });
    still.on('pageerror', (error) => errors.push(String(error)));
    await still.goto(`${origin}/morl.html?saver=1&clock=manual&sound=off`);
    await still.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 60000 });
    // The centre (the rings), a tile's corner, and the bottom right corner.
    const boxes = [[3584, 1904, 512, 512], [1792, 952, 256, 256], [7424, 4064, 256, 256]];
    const parts = await still.evaluate((read) => {
      for (let tick = 0; tick < 3; tick += 1) Module.morlAdvance(25);
      const canvas = document.getElementById('morl');
      const context = canvas.getContext('2d');
      return { width: canvas.width, height: canvas.height,
               boxes: read.map(([x, y, w, h]) => Array.from(context.getImageData(x, y, w, h).data)) };
    }, boxes);
    assert.equal(parts.width, width);
    assert.equal(parts.height, height);
    boxes.forEach(([x, y, w, h], index) => {
      let differing = 0;
      for (let row = 0; row < h; row += 1) {
        for (let column = 0; column < w; column += 1) {
          const n = 4 * ((y + row) * width + x + column);
          const c = 4 * (row * w + column);
          if (native.data[n] !== parts.boxes[index][c] || native.data[n + 1] !== parts.boxes[index][c + 1]
              || native.data[n + 2] !== parts.boxes[index][c + 2]) differing += 1;
        }
      }
      assert.equal(differing, 0, `ratio ${ratio}, box at ${x},${y}: ${differing} pixels differ`);
    });
    assert.deepEqual(errors, []);
    await still.close();
  }
});

async function state(page) {
  return page.evaluate(() => Module.morl.state);
}

async function untilState(page, wanted) {
  await page.waitForFunction((name) => Module.morl.state === name, { timeout: 10000 }, wanted);
}

// The saver started as a user starts it: a click on the page, which goes fullscreen.
async function startedByAClick(query = 'sound=off') {
  const page = await openPage(query);
  assert.equal(await state(page), 'look');
  await page.mouse.move(400, 300);
  await page.mouse.click(400, 300);
  await untilState(page, 'saver');
  // The pointer's first move only tells the saver where it is.
  await page.mouse.move(401, 300);
  await new Promise((resolve) => setTimeout(resolve, 300));
  return page;
}

test('moves within five pixels keep the saver, six end it; a key and a click end it, the wheel does not', { skip },
  async () => {
    const moves = await startedByAClick();
    assert.ok(await moves.evaluate(() => document.fullscreenElement !== null), 'the page is not fullscreen');
    for (const [x, y] of [[406, 300], [396, 295], [401, 305]]) {
      await moves.mouse.move(x, y);
      await new Promise((resolve) => setTimeout(resolve, 150));
      assert.equal(await state(moves), 'saver', `a move to ${x},${y} ended the saver`);
    }
    await moves.mouse.wheel({ deltaY: 120 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await state(moves), 'saver', 'the wheel ended the saver');
    await moves.mouse.move(407, 300);
    await untilState(moves, 'still');
    assert.ok(await moves.evaluate(() => document.fullscreenElement === null), 'fullscreen was not left');
    await moves.close();

    const key = await startedByAClick();
    await key.keyboard.press('KeyA');
    await untilState(key, 'still');
    await key.close();

    const click = await startedByAClick();
    await click.mouse.click(401, 300);
    await untilState(click, 'still');
    // A click on the still starts it again.
    await click.mouse.click(401, 300);
    await untilState(click, 'saver');
    await click.close();
  });

test('the wake lock is held while the saver runs and let go when it ends', { skip }, async () => {
  const page = await startedByAClick();
  await page.waitForFunction(() => Module.morl.wakeLock && !Module.morl.wakeLock.released, { timeout: 10000 });
  await page.keyboard.press('KeyA');
  await untilState(page, 'still');
  await page.waitForFunction(() => Module.morl.wakeLock === null || Module.morl.wakeLock.released,
                             { timeout: 10000 });
  await page.close();
});

async function musicLevel(page) {
  return page.evaluate(() => Module.morl.musicLevel());
}

test('the music plays with sound on and not with sound off, and the page keeps the choice', { skip }, async () => {
  const on = await startedByAClick('sound=on');
  await on.waitForFunction(() => Module.morl.musicLevel() > 0.002, { timeout: 20000 });
  await on.keyboard.press('KeyA');
  await untilState(on, 'still');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.ok(await musicLevel(on) < 0.0005, 'the music went on after the saver ended');
  await on.close();

  const off = await startedByAClick('sound=off');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.ok(await musicLevel(off) < 0.0005, 'music with sound off');
  await off.close();

  // Opened again without a word on sound, the page follows the last choice it was given.
  const keptOff = await startedByAClick('');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.ok(await musicLevel(keptOff) < 0.0005, 'music after sound was turned off');
  await keptOff.close();
  await (await openPage('sound=on')).close();
  const keptOn = await startedByAClick('');
  await keptOn.waitForFunction(() => Module.morl.musicLevel() > 0.002, { timeout: 20000 });
  await keptOn.close();
});

test('a hidden page draws no frames', { skip }, async () => {
  const page = await openPage('sound=off');
  await page.waitForFunction(() => Module.morl.framesShown() > 5, { timeout: 10000 });
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  const before = await page.evaluate(() => Module.morl.framesShown());
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const after = await page.evaluate(() => Module.morl.framesShown());
  assert.equal(after, before, `${after - before} frames drawn while hidden`);
  await other.close();
  await page.close();
});

test('the single-file page works from a file', { skip }, async () => {
  const single = path.join(WEB, 'morl-single.html');
  assert.ok(existsSync(single), 'no single-file page was built');
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
  await page.goto(`file://${single}?saver=1&clock=manual&sound=off`);
  await page.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 30000 });
  const image = await page.evaluate(() => {
    for (let tick = 0; tick < 10; tick += 1) Module.morlAdvance(25);
    const shot = Module.morl.readImage();
    const at = (shot.width * 100 + 100) * 4;
    return [shot.width, Array.from(shot.data.subarray(at, at + 3))];
  });
  assert.equal(image[0], 640);
  assert.notDeepEqual(image[1], [0, 0, 0], 'the canvas is black');
  await page.close();
});

test('a new size starts the saver again at that size: the canvas equals the native still there', { skip }, async () => {
  // A browser window made larger, and a phone turned from upright to lying.
  for (const [[width, height], [newWidth, newHeight]] of [[[960, 540], [1280, 720]], [[540, 960], [960, 540]]]) {
    const page = await openPage('saver=1&clock=manual&sound=off', width, height);
    assert.deepEqual((await canvasAfter(page, 1)).width, width);
    await page.setViewport({ width: newWidth, height: newHeight, deviceScaleFactor: 1 });
    await page.waitForFunction((w, h) => { const shot = Module.morl.readImage(); return shot.width === w && shot.height === h; },
                               { timeout: 10000 }, newWidth, newHeight);
    assert.equal(await state(page), 'saver', 'the saver lost its rules with the new size');
    // The run at the new size starts at tick 0, as the page's first one did.
    const canvas = await canvasAfter(page, 43);
    const differing = differingPixels(nativeStill(newWidth, newHeight, 43), canvas);
    assert.equal(differing, 0, `${width}x${height} made ${newWidth}x${newHeight}: ${differing} pixels differ`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }

  // The saver only to look at, on its own clock, likewise.
  const look = await openPage('sound=off', 960, 540);
  await look.waitForFunction(() => Module.morl.framesShown() > 2, { timeout: 10000 });
  const runs = await look.evaluate(() => Module.morl.runs);
  await look.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await look.waitForFunction((before) => Module.morl.runs > before, { timeout: 10000 }, runs);
  const framesBefore = await look.evaluate(() => Module.morl.framesShown());
  await look.waitForFunction((before) => Module.morl.framesShown() > before + 2, { timeout: 10000 }, framesBefore);
  const size = await look.evaluate(() => { const shot = Module.morl.readImage(); return [shot.width, shot.height]; });
  assert.deepEqual(size, [1280, 720]);
  assert.equal(await state(look), 'look');
  await look.close();
});

test('a page laid out at no size (a web view not shown yet) starts the saver once it has a size', { skip }, async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await page.setContent(`<iframe id="view" style="border: 0; width: 0; height: 0"
    src="${origin}/morl.html?saver=1&clock=manual&sound=off"></iframe>`);
  const view = await (await page.$('#view')).contentFrame();
  await view.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 30000 });
  const canvasSize = () => view.evaluate(() => { const canvas = document.getElementById('morl'); return [canvas.width, canvas.height]; });
  assert.deepEqual(await canvasSize(), [0, 0]);
  await page.evaluate(() => { const frame = document.getElementById('view'); frame.style.width = '640px'; frame.style.height = '360px'; });
  await view.waitForFunction(() => document.getElementById('morl').width === 640, { timeout: 10000 });
  assert.deepEqual(await canvasSize(), [640, 360]);
  const differing = differingPixels(nativeStill(640, 360, 43), await canvasAfter(view, 43));
  assert.equal(differing, 0, `${differing} pixels differ once laid out at 640x360`);
  await page.close();
});

async function shownText(page, selector) {
  return page.evaluate((which) => { const element = document.querySelector(which); return element.hidden ? null : element.textContent; },
                       selector);
}

test('before the first gesture a line says what a click, a key or a tap does, and goes with it', { skip }, async () => {
  const page = await openPage('sound=off');
  assert.equal(await shownText(page, '#hint'), 'Click or press a key to start the saver in full screen');
  assert.equal(await shownText(page, '#still'), null);
  await page.mouse.click(400, 300);
  await untilState(page, 'saver');
  assert.equal(await shownText(page, '#hint'), null, 'the line stayed over the saver');
  await page.mouse.move(420, 300);
  await page.mouse.move(440, 300);
  await untilState(page, 'still');
  assert.equal(await shownText(page, '#hint'), null, 'the line came back after the saver');
  assert.equal(await shownText(page, '#still'), 'Click to start again');
  await page.close();

  // Where the pointer is a finger.
  const phone = await openPage('sound=off', 540, 960, { touch: true });
  assert.equal(await shownText(phone, '#hint'), 'Tap to start the saver in full screen');
  await phone.touchscreen.tap(200, 300);
  await untilState(phone, 'saver');
  assert.equal(await shownText(phone, '#hint'), null);
  await phone.close();

  // The saver asked for in the address needs no word.
  const saver = await openPage('saver=1&clock=manual&sound=off');
  assert.equal(await shownText(saver, '#hint'), null);
  await saver.close();
});

test('the sound switch shows the kept choice, changes it, and the next run follows it', { skip }, async () => {
  // Nothing kept yet (a browser profile of its own): the switch shows the saver's own setting.
  const fresh = await browser.createBrowserContext();
  const first = await openPage('', 1280, 720, { context: fresh });
  assert.equal(await shownText(first, '#sound'), 'Sound on');
  await fresh.close();

  const page = await openPage('sound=off');
  assert.equal(await shownText(page, '#sound'), 'Sound off');
  await page.click('#sound');
  assert.equal(await shownText(page, '#sound'), 'Sound on');
  assert.equal(await page.evaluate(() => window.localStorage.getItem('morl.sound')), 'on');
  assert.equal(await state(page), 'look', 'the switch started the saver');
  await page.close();

  // Opened again with no word on sound, the page plays the music, as the switch said.
  const on = await startedByAClick('');
  assert.equal(await shownText(on, '#sound'), null, 'the switch shows over the saver');
  await on.waitForFunction(() => Module.morl.musicLevel() > 0.002, { timeout: 20000 });
  await on.keyboard.press('KeyA');
  await untilState(on, 'still');
  // Turned off on the still, the next run is silent.
  await on.click('#sound');
  assert.equal(await shownText(on, '#sound'), 'Sound off');
  assert.equal(await on.evaluate(() => window.localStorage.getItem('morl.sound')), 'off');
  await on.mouse.click(400, 300);
  await untilState(on, 'saver');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.ok(await musicLevel(on) < 0.0005, 'music after the switch turned sound off');
  await on.close();
});

test('the page has its icon, description and manifest, installs as an app, and no request of it fails', { skip },
  async () => {
    const page = await openPage('sound=off');
    await page.waitForFunction(() => Module.morl.framesShown() > 2, { timeout: 10000 });
    const found = await page.evaluate(async () => {
      const fetched = async (address) => { const answer = await fetch(address); return [answer.status, answer.headers.get('Content-Type')]; };
      const manifestLink = document.querySelector('link[rel="manifest"]');
      const manifest = await (await fetch(manifestLink.href)).json();
      return {
        description: document.querySelector('meta[name="description"]').content,
        icon: await fetched(document.querySelector('link[rel="icon"]').href),
        manifest: { name: manifest.name, start: manifest.start_url, display: manifest.display },
        manifestIcons: await Promise.all(manifest.icons.map((icon) => fetched(new URL(icon.src, manifestLink.href)))),
      };
    });
    assert.ok(found.description.length > 40 && found.description.length <= 160, found.description);
    assert.deepEqual(found.icon, [200, 'image/svg+xml']);
    assert.deepEqual(found.manifest, { name: 'Morl', start: 'morl.html', display: 'fullscreen' });
    assert.ok(found.manifestIcons.length > 0);
    for (const icon of found.manifestIcons) assert.deepEqual(icon, [200, 'image/svg+xml']);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    assert.deepEqual(page.failed, []);
    await page.close();
  });

test('once opened, the page starts again with its server gone', { skip }, async () => {
  const [own, at] = await servePage();
  let served = true;
  const stopServing = () => new Promise((resolve) => { own.closeAllConnections(); own.close(resolve); served = false; });
  try {
    const page = await openPage('sound=off', 640, 360, { at });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    await stopServing();
    await page.reload();
    await page.waitForFunction(() => Module.morl && Module.morl.state === 'look' && Module.morl.framesShown() > 2,
                               { timeout: 30000 });
    const answer = await page.evaluate(() => fetch('morl.wasm').then((kept) => kept.status, () => 'no answer'));
    assert.equal(answer, 200, 'the module is not kept');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    if (served) await stopServing();
  }
});
