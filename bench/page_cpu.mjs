// One page in headless chromium, measured for bench/run_all.py: the saver's page (morl.html)
// or its floor, a page that writes a quarter-size tile and puts it 16 times with putImageData
// every 25 ms, and does nothing else. Prints one line of JSON: the CPU share of one core of the page's
// renderer process and of the GPU process over SECONDS (after SETTLE), and the frames the page
// drew a second. The renderer and the GPU process are pinned to the cores given.
//
// Usage: node bench/page_cpu.mjs saver|floor WIDTHxHEIGHT SECONDS RENDERER_CORE GPU_CORE [RATIO]
//   (the canvas is WIDTHxHEIGHT pixels: the viewport is that divided by the device pixel ratio)
// Needs: the web build (build/web/page, or MORL_WEB), tests/web/node_modules, chromium.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile, readdir } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const WEB = process.env.MORL_WEB || path.join(root, 'build/web/page');
const SETTLE = 3;
const TICKS = 100; // clock ticks a second in /proc

const [kind, size, secondsText, rendererCore, gpuCore, ratioText] = process.argv.slice(2);
if (!['saver', 'floor'].includes(kind) || !/^\d+x\d+$/.test(size || '') || !(Number(secondsText) > 0)
    || rendererCore === undefined || gpuCore === undefined) {
  console.error('usage: page_cpu.mjs saver|floor WIDTHxHEIGHT SECONDS RENDERER_CORE GPU_CORE [RATIO]');
  process.exit(2);
}
const [width, height] = size.split('x').map(Number);
const seconds = Number(secondsText);
const ratio = Number(ratioText || 1);

// The floor: the tile's pixels are all written anew every frame (as the plasma's are), and it
// is put where the saver puts its 16 tiles, paced like the saver's timer within the animation
// frames.
const FLOOR = `<!DOCTYPE html><body style="margin:0;overflow:hidden"><canvas id="c" style="display:block;width:100vw;height:100vh"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio); c.height = Math.round(innerHeight * devicePixelRatio);
const g = c.getContext('2d', { alpha: false });
const tw = Math.floor(c.width / 4), th = Math.floor(c.height / 4);
const tile = new ImageData(tw, th);
const words = new Uint32Array(tile.data.buffer);
let n = 0; let due = 0; window.framesShown = () => n;
function frame(now) {
  if (now >= due) {
    due = Math.max(due + 25, now);
    words.fill(0xFF000000 | (n * 0x010203));
    for (let i = 0; i < 4; i += 1) for (let j = 0; j < 4; j += 1) g.putImageData(tile, j * tw, i * th);
    n += 1;
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body>`;

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

async function descendants(browserPid, pattern) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!pattern.test(readFileSync(`/proc/${entry}/cmdline`, 'utf8'))) continue;
      let parent = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      for (let depth = 0; depth < 4 && parent > 1; depth += 1) {
        if (parent === browserPid) { found.push(Number(entry)); break; }
        parent = Number(readFileSync(`/proc/${parent}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      }
    } catch { /* gone meanwhile */ }
  }
  return found;
}

// Every thread of the processes onto one core (taskset fails loudly, and so does this).
function pin(pids, core) {
  for (const pid of pids) execFileSync('taskset', ['-a', '-p', '-c', String(core), String(pid)], { stdio: 'ignore' });
}

const server = createServer(async (request, answer) => {
  const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname);
  if (name === 'floor.html') { answer.writeHead(200, { 'Content-Type': 'text/html' }); answer.end(FLOOR); return; }
  try {
    const body = await readFile(path.join(WEB, name));
    const type = name.endsWith('.wasm') ? 'application/wasm' : name.endsWith('.js') ? 'text/javascript' : 'text/html';
    answer.writeHead(200, { 'Content-Type': type });
    answer.end(body);
  } catch { answer.writeHead(404); answer.end(); }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.MORL_CHROMIUM || '/usr/bin/chromium', headless: true,
  // Root needs no sandbox. Without a GPU, chromium rasters and composites in software, as a
  // browser on a machine without one does.
  args: ['--no-sandbox'],
});
try {
  const page = (await browser.pages())[0] || await browser.newPage();
  await page.setViewport({ width: Math.round(width / ratio), height: Math.round(height / ratio), deviceScaleFactor: ratio });
  const saver = kind === 'saver';
  await page.goto(saver ? `${origin}/morl.html?saver=1&sound=off` : `${origin}/floor.html`);
  const framesShown = saver ? () => Module.morl.framesShown() : () => window.framesShown();
  if (saver) await page.waitForFunction(() => Module.morl && Module.morl.state === 'saver', { timeout: 60000 });
  const renderers = await descendants(browser.process().pid, /--type=renderer/);
  const gpus = await descendants(browser.process().pid, /--type=gpu-process/);
  if (!renderers.length || gpus.length !== 1) {
    throw new Error(`expected a renderer and one GPU process, found ${renderers.length} and ${gpus.length}`);
  }
  pin(renderers, rendererCore);
  pin(gpus, gpuCore);
  const sum = (pids) => pids.reduce((total, pid) => total + cpuSeconds(pid), 0);
  await new Promise((resolve) => setTimeout(resolve, SETTLE * 1000));
  const before = [sum(renderers), sum(gpus), await page.evaluate(framesShown), Date.now()];
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = [sum(renderers), sum(gpus), await page.evaluate(framesShown), Date.now()];
  if (saver && (await page.evaluate(() => Module.morl.state)) !== 'saver') throw new Error('the saver ended early');
  const wall = (after[3] - before[3]) / 1000;
  console.log(JSON.stringify({
    program: (100 * (after[0] - before[0])) / wall, server: (100 * (after[1] - before[1])) / wall,
    fps: (after[2] - before[2]) / wall,
  }));
} finally {
  await browser.close();
  server.close();
}
