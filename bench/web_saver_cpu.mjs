// The saver's page in headless chromium at 1920x1080, against two floors taken in the same run:
// a page that only redraws a full-size canvas 40 times a second, and the native saver `morl /s`
// on an Xvfb of the same size. For the pages: CPU share of one core of the browser's renderer
// and GPU processes together over SECONDS, the frames each page drew, and the memory those
// processes hold at the end (resident); with the music on, the browser's audio service beside
// them. For the native saver: the saver and its X server, and the saver's peak resident memory.
// Figures for comparison only; nothing asserts them.
//
// Usage: node bench/web_saver_cpu.mjs [path/to/morl]   (after scripts/test built the page and
// the ci preset; the modules come from tests/web/node_modules)
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile, readdir } from 'node:fs/promises';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const WEB = process.env.MORL_WEB || path.join(root, 'build/web/page');
const SECONDS = 20;
const SETTLE = 3;
const TICKS = 100; // clock ticks a second in /proc

const FLOOR = `<!DOCTYPE html><body style="margin:0"><canvas id="c"></canvas><script>
const c = document.getElementById('c'); c.width = innerWidth; c.height = innerHeight;
const g = c.getContext('2d'); let n = 0; window.framesShown = () => n;
setInterval(() => { g.fillStyle = 'rgb(' + (n % 256) + ',200,150)'; g.fillRect(0, 0, c.width, c.height); n += 1; }, 25);
</script></body>`;

function residentMb(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((row) => row.startsWith('VmRSS:'));
  return line ? Number(line.split(/\s+/)[1]) / 1024 : 0;
}

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

// The browser's processes of a kind (its renderer and GPU processes, or its audio service).
const RENDERING = /--type=(renderer|gpu-process)/;
const AUDIO = /--utility-sub-type=audio\.mojom\.AudioService/;
async function workers(browserPid, kind = RENDERING) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!kind.test(command)) continue;
      let parent = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      for (let depth = 0; depth < 4 && parent > 1; depth += 1) {
        if (parent === browserPid) { found.push(Number(entry)); break; }
        parent = Number(readFileSync(`/proc/${parent}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      }
    } catch { /* gone meanwhile */ }
  }
  return found;
}

const sum = (pids, figure) => pids.reduce((total, pid) => total + figure(pid), 0);

// A page at 1920x1080, SETTLE seconds after it opened (and after a click, for the saver in
// fullscreen with its music), measured over SECONDS.
async function measure(browser, url, framesShown, click = false) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
  await page.goto(url);
  if (click) {
    await page.waitForFunction(() => Module.morl && Module.morl.state === 'look', { timeout: 30000 });
    await page.mouse.click(960, 540);
    await page.waitForFunction(() => Module.morl.state === 'saver', { timeout: 10000 });
  }
  await new Promise((resolve) => setTimeout(resolve, SETTLE * 1000));
  const pids = await workers(browser.process().pid);
  const audio = await workers(browser.process().pid, AUDIO);
  const before = [sum(pids, cpuSeconds), sum(audio, cpuSeconds), await page.evaluate(framesShown)];
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  const after = [sum(pids, cpuSeconds), sum(audio, cpuSeconds), await page.evaluate(framesShown)];
  const wall = (Date.now() - start) / 1000;
  const resident = sum(pids, residentMb);
  const level = click ? await page.evaluate(() => Module.morl.musicLevel()) : 0;
  if (click && (await page.evaluate(() => Module.morl.state)) !== 'saver') throw new Error('the saver ended early');
  await page.close();
  return {
    cpu: (100 * (after[0] - before[0])) / wall, audio: (100 * (after[1] - before[1])) / wall,
    fps: (after[2] - before[2]) / wall, resident, level,
  };
}

// The native saver on an Xvfb, through the native bench's own measurement.
function measureNative(morl) {
  const script = 'import json, sys, native_saver_cpu as n; n.SECONDS = int(sys.argv[2]); '
    + 'print(json.dumps(n.measure([sys.argv[1], "/s", "--no-sound"], ((1920, 1080),))))';
  const output = execFileSync('python3', ['-c', script, morl, String(SECONDS)],
                              { cwd: path.join(root, 'bench'), encoding: 'utf8' });
  return JSON.parse(output.trim().split('\n').pop());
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
const morl = process.argv[2] || path.join(root, 'build/ci/src/morl/morl');
const browser = await puppeteer.launch({
  executablePath: process.env.MORL_CHROMIUM || '/usr/bin/chromium', headless: true,
  // Root needs no sandbox. Nothing else is set: without a GPU, chromium rasters and composites
  // in software, as a browser on a machine without one does.
  args: ['--no-sandbox'],
});
try {
  console.log(`load average before: ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}`);
  const floor = await measure(browser, `${origin}/floor.html`, () => window.framesShown());
  const saver = await measure(browser, `${origin}/morl.html?sound=off`, () => Module.morl.framesShown());
  const music = await measure(browser, `${origin}/morl.html?sound=on`, () => Module.morl.framesShown(), true);
  console.log(`${'page'.padStart(30)} ${'renderer+GPU %core'.padStart(19)} ${'audio %core'.padStart(11)}`
              + ` ${'frames/s'.padStart(9)} ${'resident MB'.padStart(11)}`);
  const rows = [['floor: a full canvas at 40/s', floor], ['the saver (morl.html)', saver],
                ['the saver, fullscreen, music', music]];
  for (const [name, row] of rows) {
    console.log(`${name.padStart(30)} ${row.cpu.toFixed(2).padStart(19)} ${row.audio.toFixed(2).padStart(11)}`
                + ` ${row.fps.toFixed(1).padStart(9)} ${row.resident.toFixed(0).padStart(11)}`);
  }
  if (music.level <= 0) console.log('(the music did not play in the fullscreen row)');
  if (floor.cpu > 0) console.log(`the saver: ${(saver.cpu / floor.cpu).toFixed(2)}x the floor`);
  if (existsSync(morl)) {
    const native = measureNative(morl);
    console.log(`native saver on Xvfb: saver ${native.saver.toFixed(2)} %core, X server ${native.x.toFixed(2)} %core,`
                + ` ${native.fps.toFixed(1)} frames/s, peak resident ${native.rss.toFixed(0)} MB`);
    if (native.saver + native.x > 0) {
      console.log(`the saver's page: ${(saver.cpu / (native.saver + native.x)).toFixed(2)}x the native saver and its X server`);
    }
  } else {
    console.log(`no native row: ${morl} is missing (build the ci preset)`);
  }
} finally {
  await browser.close();
  server.close();
}
