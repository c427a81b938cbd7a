// The saver's page in headless chromium at 1920x1080, against a floor taken in the same run: a
// page that only redraws a full-size canvas 40 times a second. CPU share of one core of the
// browser's renderer and GPU processes together over SECONDS, and the frames each page drew.
// Figures for comparison only; nothing asserts them.
//
// Usage: node bench/web_saver_cpu.mjs   (after scripts/test or scripts/run --web built the page;
// NODE_PATH=tests/web/node_modules is set by the script itself)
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
const SECONDS = 20;
const SETTLE = 3;
const TICKS = 100; // clock ticks a second in /proc

const FLOOR = `<!DOCTYPE html><body style="margin:0"><canvas id="c"></canvas><script>
const c = document.getElementById('c'); c.width = innerWidth; c.height = innerHeight;
const g = c.getContext('2d'); let n = 0; window.framesShown = () => n;
setInterval(() => { g.fillStyle = 'rgb(' + (n % 256) + ',200,150)'; g.fillRect(0, 0, c.width, c.height); n += 1; }, 25);
</script></body>`;

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

// The browser's renderer and GPU processes: its descendants of those types.
async function workers(browserPid) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!/--type=(renderer|gpu-process)/.test(command)) continue;
      let parent = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      for (let depth = 0; depth < 4 && parent > 1; depth += 1) {
        if (parent === browserPid) { found.push(Number(entry)); break; }
        parent = Number(readFileSync(`/proc/${parent}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      }
    } catch { /* gone meanwhile */ }
  }
  return found;
}

async function measure(browser, url, framesShown) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
  await page.goto(url);
  await new Promise((resolve) => setTimeout(resolve, SETTLE * 1000));
  const pids = await workers(browser.process().pid);
  const before = pids.reduce((sum, pid) => sum + cpuSeconds(pid), 0);
  const framesBefore = await page.evaluate(framesShown);
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, SECONDS * 1000));
  const after = pids.reduce((sum, pid) => sum + cpuSeconds(pid), 0);
  const framesAfter = await page.evaluate(framesShown);
  const wall = (Date.now() - start) / 1000;
  await page.close();
  return { cpu: (100 * (after - before)) / wall, fps: (framesAfter - framesBefore) / wall };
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
  args: ['--no-sandbox'],
});
try {
  console.log(`load average before: ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}`);
  const floor = await measure(browser, `${origin}/floor.html`, () => window.framesShown());
  const saver = await measure(browser, `${origin}/morl.html?sound=off`, () => Module.morl.framesShown());
  console.log(`${'page'.padStart(28)} ${'renderer+GPU %core'.padStart(19)} ${'frames/s'.padStart(9)}`);
  for (const [name, row] of [['floor: a full canvas at 40/s', floor], ['the saver (morl.html)', saver]]) {
    console.log(`${name.padStart(28)} ${row.cpu.toFixed(2).padStart(19)} ${row.fps.toFixed(1).padStart(9)}`);
  }
  if (floor.cpu > 0) console.log(`the saver: ${(saver.cpu / floor.cpu).toFixed(2)}x the floor`);
} finally {
  await browser.close();
  server.close();
}
