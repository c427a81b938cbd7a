// The single-file page as a release gives it, opened from file:// in Debian's chromium (headless,
// through puppeteer-core): its canvas must equal the native morl-render's still, pixel for pixel.
//
//   MORL_SINGLE_PAGE  the morl-single.html to open (unpacked from the release's zip)
//   MORL_RENDER       the native morl-render
//   MORL_CHROMIUM     the browser (default: Debian's /usr/bin/chromium)
//
// Run: node --test tests/web/single_page_from_file.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { existsSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const PAGE = process.env.MORL_SINGLE_PAGE || '';
const RENDER = process.env.MORL_RENDER || '';
const CHROMIUM = process.env.MORL_CHROMIUM || '/usr/bin/chromium';
const WIDTH = 640;
const HEIGHT = 360;
const TICKS = 43;

test('the single page from a file draws what the native saver draws', async () => {
  for (const [where, name] of [[PAGE, 'MORL_SINGLE_PAGE'], [RENDER, 'MORL_RENDER'], [CHROMIUM, 'MORL_CHROMIUM']]) {
    assert.ok(where && existsSync(where), `${name} names nothing here`);
  }
  const work = await mkdtemp(path.join(tmpdir(), 'morl-single-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--force-color-profile=srgb'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`file://${path.resolve(PAGE)}?saver=1&clock=manual&sound=off`);
    await page.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 30000 });
    const canvas = await page.evaluate((count) => {
      for (let tick = 0; tick < count; tick += 1) Module.morlAdvance(25);
      const image = Module.morl.readImage();
      return { width: image.width, height: image.height, data: Array.from(image.data) };
    }, TICKS);

    const still = path.join(work, 'native.png');
    execFileSync(RENDER, ['--screen', `${WIDTH}x${HEIGHT}`, '--ticks', String(TICKS), '--png', still],
                 { env: { ...process.env, XDG_CONFIG_HOME: work } });
    const native = PNG.sync.read(readFileSync(still));
    assert.deepEqual([canvas.width, canvas.height], [native.width, native.height]);
    let differing = 0;
    for (let at = 0; at < native.width * native.height * 4; at += 4) {
      if (native.data[at] !== canvas.data[at] || native.data[at + 1] !== canvas.data[at + 1]
          || native.data[at + 2] !== canvas.data[at + 2]) differing += 1;
    }
    assert.equal(differing, 0, `${differing} pixels differ from the native still`);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await rm(work, { recursive: true, force: true });
  }
});
