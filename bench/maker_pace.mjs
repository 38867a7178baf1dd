// The maker's pack program's pace, for docs/performance.md (figures, not a test): each call the
// maker panel makes as it is edited, the median of several, as a ratio to its floor measured in
// the same run.
//   node bench/maker_pace.mjs --site build/web/site --modules build/default/web-test
// --site is a built page; --modules a folder where npm installed the page tests' packages (as
// bench/page_pace.mjs). Runs the system's Chromium, found on the PATH.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../tests/web/support/server.mjs';

const options = {};
const rest = process.argv.slice(2);
for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, '')] = rest[i + 1];
if (!options.site || !options.modules) {
  console.error('usage: node bench/maker_pace.mjs --site SITE_DIR --modules NODE_MODULES_PARENT');
  process.exit(2);
}

const require = createRequire(path.join(path.resolve(options.modules), 'package.json'));
const { chromium } = require('playwright-core');
const server = await serve(path.resolve(options.site));
const browser = await chromium.launch({
  executablePath: process.env.INTRO_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
  chromiumSandbox: process.getuid() !== 0,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});

try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  const figures = await page.evaluate(async () => {
    const { loadMakerProgram, decodeLogo } = await import('./page/maker_program.js');
    const loadStart = performance.now();
    const maker = await loadMakerProgram();
    const load = performance.now() - loadStart;
    const builtin = maker.builtinSources();
    // The median of `runs` runs, each of `batch` calls (the browser's clock is coarse).
    const median = (work, runs = 15, batch = 1) => {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        for (let k = 0; k < batch; ++k) work(i);
        times.push((performance.now() - start) / batch);
      }
      return times.sort((a, b) => a - b)[runs >> 1];
    };
    const medianAsync = async (work, runs = 9) => {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        const start = performance.now();
        await work(i);
        times.push(performance.now() - start);
      }
      return times.sort((a, b) => a - b)[runs >> 1];
    };
    // A logo-sized picture: `colours` distinct colours, each run's its own (run i shifts them).
    const picture = (colours, run) => {
      const rgba = new Uint8Array(250 * 105 * 4);
      for (let p = 0; p < 250 * 105; ++p) {
        const c = Math.imul((p % colours) + 1, 2654435761) + run * 97;
        rgba.set([c & 255, (c >>> 8) & 255, (c >>> 16) & 255, 255], p * 4);
      }
      return { width: 250, height: 105, rgba };
    };
    const encoder = new TextEncoder();
    const out = { load };
    // The texts as they enter the program, and no more: what every make does first.
    out.builtin = [median(() => maker.makePack(builtin), 15, 50),
      median(() => { for (const f of ['title', 'author', 'scroll', 'messages']) encoder.encode(builtin[f]); }, 15, 50)];
    // A new picture of many colours, reduced; of 60, which needs no reduction.
    const many = Array.from({ length: 9 }, (_, i) => picture(26000, i));
    const few = Array.from({ length: 9 }, (_, i) => picture(60, i));
    out.newLogo = [median((i) => maker.makePack({ ...builtin, logo: many[i] }), 9),
      median((i) => maker.makePack({ ...builtin, logo: few[i] }), 9)];
    // The texts edited while the picture stays: its logo is kept.
    out.keptLogo = [median((i) => maker.makePack({ ...builtin, scroll: `${builtin.scroll}${i}`, logo: many[8] }), 15, 20),
      median(() => maker.makePack(builtin), 15, 20)];
    // A PNG of the logo's size decoded, against the browser's own decoding of it alone.
    const canvas = new OffscreenCanvas(250, 105);
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(many[0].rgba.buffer), 250, 105), 0, 0);
    const png = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
    out.decode = [await medianAsync(() => decodeLogo(png, 'image/png')),
      await medianAsync(async () => (await createImageBitmap(new Blob([png], { type: 'image/png' }))).close())];
    return out;
  });
  const line = (name, [ms, floor], floorName) =>
    console.log(`${name}: ${ms.toFixed(2)} ms, ${(ms / floor).toFixed(1)} x its floor (${floorName}, ${floor.toFixed(2)} ms)`);
  console.log(`loading maker.js and maker.wasm from the loopback: ${figures.load.toFixed(0)} ms`);
  line('makePack, the built-in sources', figures.builtin, 'their texts encoded as UTF-8');
  line('makePack, a new 250 x 105 picture of 26,000 colours', figures.newLogo, 'a new one of 60 colours, which needs no reduction');
  line('makePack, a text edited, the picture of 26,000 colours kept', figures.keptLogo, 'makePack of the built-in sources');
  line('decodeLogo, a 250 x 105 RGB PNG', figures.decode, 'the browser decoding it alone');
} finally {
  await browser.close();
  server.closeAllConnections();
  server.close();
}
