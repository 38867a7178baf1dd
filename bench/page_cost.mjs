// The page's CPU cost, for docs/performance.md (figures, not a test): the CPU time of all of
// headless Chromium's processes over 10 s while the page plays, in the sharp and the crt look,
// as a ratio to the floor's over the same 10 s. The floor is a bare page that puts a 320 x 200
// picture on a canvas 70 times a second, the canvas shown by the browser at the page's picture
// size: the least work there is to get the picture onto that much screen.
//   node bench/page_cost.mjs --site build/web/site --modules build/default/web-test [--rounds 3]
//     [--seconds 10] [--viewport 1280x720@1] [--threads on] [--floor opaque]
// --site and --modules as for bench/page_pace.mjs; --viewport the browser's size and pixel ratio
// (1280 x 720 gives an 816 x 612 canvas, 1654 x 1130 one of 1280 x 960); --threads on shares the
// time out by thread rather than by process; --floor opaque gives the floor's canvas no alpha, as
// the page's has none. The three run at once, each in a browser of its own, so that the
// machine's other work weighs on each alike and each one's processes are its own. Besides the
// ratios, each one's share by process kind (renderer, GPU, ...) shows where the cost goes.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../tests/web/support/server.mjs';

const options = { rounds: '3', seconds: '10', viewport: '1280x720@1', threads: 'off', floor: 'plain' };
const rest = process.argv.slice(2);
for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, '')] = rest[i + 1];
if (!options.site || !options.modules) {
  console.error('usage: node bench/page_cost.mjs --site SITE_DIR --modules NODE_MODULES_PARENT ' +
    '[--rounds N] [--seconds S] [--viewport WxH@RATIO] [--threads on] [--floor opaque]');
  process.exit(2);
}
const [, vw, vh, vr] = /^(\d+)x(\d+)@([\d.]+)$/.exec(options.viewport) || [];
if (!vw) {
  console.error(`--viewport ${options.viewport}: WIDTHxHEIGHT@RATIO, such as 1654x1130@1`);
  process.exit(2);
}
const viewport = { width: Number(vw), height: Number(vh), ratio: Number(vr) };
const seconds = Number(options.seconds);
const threadsWanted = options.threads === 'on';

const require = createRequire(path.join(path.resolve(options.modules), 'package.json'));
const { chromium } = require('playwright-core');
const server = await serve(path.resolve(options.site));
const base = `http://127.0.0.1:${server.address().port}`;
const executablePath = process.env.INTRO_CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// The floor: eight pictures made once, one of them put on the canvas at every refresh of a 70 Hz
// clock, as the program's refreshes are paced; the browser grows the canvas to the page's size.
const floorPage = `<!doctype html><html><head><style>
html, body { margin: 0; background: #111; }
canvas { display: block; image-rendering: pixelated; }
</style></head><body><canvas width="320" height="200"></canvas><script>
const canvas = document.querySelector('canvas');
const size = new URLSearchParams(location.search).get('size').split('x');
canvas.style.width = size[0] + 'px';
canvas.style.height = size[1] + 'px';
const context = canvas.getContext('2d', { alpha: new URLSearchParams(location.search).get('opaque') === null });
const pictures = [];
for (let n = 0; n < 8; ++n) {
  const image = new ImageData(320, 200);
  for (let i = 0; i < 320 * 200; ++i) {
    const x = i % 320, y = (i / 320) | 0;
    image.data.set([(x + n * 8) & 255, (y * 2) & 255, (x ^ y) & 255, 255], i * 4);
  }
  pictures.push(image);
}
window.refresh = 0;
const start = performance.now();
(function tick() {
  context.putImageData(pictures[window.refresh++ % 8], 0, 0);
  setTimeout(tick, Math.max(0, start + window.refresh * 1000 / 70 - performance.now()));
})();
</script></body></html>`;

// The processes of this one's children, their parents and CPU time (user and system, in clock
// ticks).
function processTable() {
  const table = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}
const children = () => new Set([...processTable()].filter(([, p]) => p.parent === process.pid).map(([pid]) => pid));

// The CPU time of the browser `root` and every process under it, by kind (or by thread).
function processTimes(root) {
  const table = processTable();
  const times = new Map();
  for (const [pid, { ticks }] of table) {
    let up = pid;
    while (up !== undefined && up !== root && up > 1) up = table.get(up)?.parent;
    if (up !== root) continue;
    let kind = 'browser';
    try {
      // Chromium rewrites its processes' command lines with spaces between the arguments.
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const type = /--type=([^\s\0]+)/.exec(line);
      if (type) kind = type[1];
      const sub = /--utility-sub-type=([^\s\0]+)/.exec(line);
      if (sub) kind = sub[1].split('.').pop();
    } catch {
      continue;
    }
    if (!threadsWanted) {
      times.set(pid, { kind, ticks });
      continue;
    }
    // Each thread by its name, within its process's kind.
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/\d+$/, '#');
        times.set(`${pid}/${task}`, { kind: `${kind}: ${name}`, ticks: Number(fields[11]) + Number(fields[12]) });
      } catch {
        // gone meanwhile
      }
    }
  }
  return times;
}
const tickHz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;

// A browser of its own at `address`, once `ready` holds in it.
async function open(address, ready) {
  const before = children();
  const browser = await chromium.launch({ executablePath, headless: true, chromiumSandbox: process.getuid() !== 0, args });
  const root = [...children()].find((pid) => !before.has(pid));
  const context = await browser.newContext({ viewport: { width: viewport.width, height: viewport.height },
    deviceScaleFactor: viewport.ratio });
  await context.route('**/floor.html*', (route) => route.fulfill({ contentType: 'text/html', body: floorPage }));
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(ready, null, { timeout: 60000 });
  return { browser, page, root };
}

// The CPU time in seconds of each of `runs` (open's) over the same measured time, by process
// kind and in all, and what each page reports of itself at its start and end.
async function measure(runs, report) {
  const before = runs.map((run) => processTimes(run.root));
  const start = await Promise.all(runs.map((run, i) => run.page.evaluate(report[i])));
  const startTime = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = runs.map((run) => processTimes(run.root));
  const elapsed = (Date.now() - startTime) / 1000;
  const end = await Promise.all(runs.map((run, i) => run.page.evaluate(report[i])));
  return runs.map((run, i) => {
    const kinds = {};
    let total = 0;
    for (const [id, { kind, ticks }] of after[i]) {
      const used = (ticks - (before[i].get(id)?.ticks ?? 0)) / tickHz;
      kinds[kind] = (kinds[kind] || 0) + used;
      total += used;
    }
    return { total, kinds, elapsed, start: start[i], end: end[i] };
  });
}

const pageReady = () => window.intro !== undefined && window.intro.refresh >= 200 &&
  (window.intro.look !== 'crt' || window.intro.lookBy === 'workers');
const pageReport = () => ({ refresh: window.intro.refresh, pictures: window.intro.pictures,
  lookPictures: window.intro.lookPictures, canvas: (() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return { width: canvas.width, height: canvas.height, cssWidth: r.width, cssHeight: r.height };
  })() });
const floorReport = () => ({ refresh: window.refresh });

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percent = (cpu) => `${(cpu.total / cpu.elapsed * 100).toFixed(0)} %`;
const shares = (cpu) => Object.entries(cpu.kinds).filter(([, used]) => used > 0.005)
  .sort((a, b) => b[1] - a[1]).map(([kind, used]) => `${kind} ${(used / cpu.elapsed * 100).toFixed(0)} %`).join(', ');

console.log(`viewport ${viewport.width} x ${viewport.height} at ${viewport.ratio}, ${options.floor} floor, ` +
  `${seconds} s a case, ${options.rounds} rounds`);
const ratios = { sharp: [], crt: [] };
try {
  for (let round = 1; round <= Number(options.rounds); ++round) {
    // The floor at the size of the page's canvas, all three measured at once, so that the
    // machine's other work weighs on each alike.
    const runs = [];
    try {
      for (const look of ['sharp', 'crt']) {
        runs.push(await open(`${base}/index.html?test-hooks&look=${look}`, pageReady));
      }
      const { cssWidth, cssHeight } = await runs[0].page.evaluate(pageReport).then((r) => r.canvas);
      runs.unshift(await open(`${base}/floor.html?size=${cssWidth}x${cssHeight}${options.floor === 'opaque' ? '&opaque' : ''}`,
        () => window.refresh >= 200));
      const [floor, ...looks] = await measure(runs, [floorReport, pageReport, pageReport]);
      const rate = (cpu, key) => ((cpu.end[key] - cpu.start[key]) / cpu.elapsed).toFixed(1);
      console.log(`round ${round}: floor (320 x 200 shown at ${cssWidth} x ${cssHeight} CSS px) ${percent(floor)} of a core, ` +
        `${rate(floor, 'refresh')} pictures a second [${shares(floor)}]`);
      ['sharp', 'crt'].forEach((look, i) => {
        const cpu = looks[i];
        const ratio = cpu.total / floor.total;
        ratios[look].push(ratio);
        const pictures = look === 'crt' ? 'lookPictures' : 'pictures';
        console.log(`  ${look} (canvas ${cpu.end.canvas.width} x ${cpu.end.canvas.height}): ` +
          `${percent(cpu)}, ${ratio.toFixed(2)} x the floor; ${rate(cpu, 'refresh')} refreshes and ` +
          `${rate(cpu, pictures)} pictures a second [${shares(cpu)}]`);
      });
    } finally {
      for (const run of runs) await run.browser.close();
    }
  }
  for (const look of ['sharp', 'crt']) {
    console.log(`${look}: ${median(ratios[look]).toFixed(2)} x the floor (median; ` +
      `${ratios[look].map((r) => r.toFixed(2)).join(', ')})`);
  }
} finally {
  server.closeAllConnections();
  server.close();
}
