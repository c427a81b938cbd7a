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

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.opus': 'audio/ogg' };
let server;
let origin;
let browser;
let work;

before(async () => {
  if (skip) return;
  work = await mkdtemp(path.join(tmpdir(), 'morl-web-'));
  server = createServer(async (request, answer) => {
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
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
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

async function openPage(query, width = 1280, height = 720) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(`${origin}/morl.html?${query}`);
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
