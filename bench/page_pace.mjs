// The page's pace, for docs/performance.md (figures, not a test): in each look, refreshes and
// pictures a second and the browser's frames a second over 5 s, with who drew the crt look; and
// the time to go back a minute on the study panel's timeline (a replay of 4,200 refreshes).
//   node bench/page_pace.mjs --site build/web/site --modules build/default/web-test
// --site is a built page (emcmake cmake --preset web && cmake --build --preset web); --modules a
// folder where npm installed the page tests' packages (the web_setup test does, into
// build/default/web-test). Runs the system's Chromium, found on the PATH.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { serve } from '../tests/web/support/server.mjs';

const options = {};
const rest = process.argv.slice(2);
for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, '')] = rest[i + 1];
if (!options.site || !options.modules) {
  console.error('usage: node bench/page_pace.mjs --site SITE_DIR --modules NODE_MODULES_PARENT');
  process.exit(2);
}

const require = createRequire(path.join(path.resolve(options.modules), 'package.json'));
const { chromium } = require('playwright-core');
const server = await serve(path.resolve(options.site));
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.INTRO_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(),
  headless: true,
  chromiumSandbox: process.getuid() !== 0,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

async function open(viewport, query) {
  const context = await browser.newContext({ viewport: { width: viewport.width, height: viewport.height },
    deviceScaleFactor: viewport.ratio, hasTouch: !!viewport.touch, isMobile: !!viewport.touch });
  const page = await context.newPage();
  // The page's test hooks count what it shows.
  await page.goto(`${base}/index.html?test-hooks&${query}`);
  await page.waitForFunction(() => window.intro !== undefined, null, { timeout: 10000 });
  return { page, close: () => context.close() };
}

try {
  // The pace in each look: refreshes a second, and pictures drawn a second (late retraces are
  // not drawn).
  const cases = [
    { name: 'crt, canvas 1280 x 960', viewport: { width: 1654, height: 1130, ratio: 1 }, look: 'crt' },
    { name: 'sharp, canvas 1280 x 960', viewport: { width: 1654, height: 1130, ratio: 1 }, look: 'sharp' },
    { name: 'crt, phone 390 x 844 at 3x', viewport: { width: 390, height: 844, ratio: 3, touch: true }, look: 'crt' },
  ];
  for (const test of cases) {
    const { page, close } = await open(test.viewport, `look=${test.look}`);
    await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
    const figures = await page.evaluate(async () => {
      const canvas = document.getElementById('canvas');
      const pictures = () => (window.intro.look === 'crt' ? window.intro.lookPictures : window.intro.pictures);
      let frames = 0, counting = true;
      const frame = () => { ++frames; if (counting) requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
      const start = [window.intro.refresh, pictures(), performance.now()];
      await new Promise((resolve) => setTimeout(resolve, 5000));
      counting = false;
      const seconds = (performance.now() - start[2]) / 1000;
      return { canvas: [canvas.width, canvas.height], refreshes: (window.intro.refresh - start[0]) / seconds,
        pictures: (pictures() - start[1]) / seconds, frames: frames / seconds,
        by: window.intro.look === 'crt' ? `${window.intro.lookBy}, ${window.intro.lookWorkers} workers` : '' };
    });
    console.log(`${test.name}: canvas ${figures.canvas.join(' x ')}, ${figures.refreshes.toFixed(1)} refreshes ` +
      `and ${figures.pictures.toFixed(1)} pictures a second (${figures.frames.toFixed(1)} browser frames a second` +
      `${figures.by ? '; drawn by ' + figures.by : ''})`);
    await close();
  }
  // Going back a minute: the replay of 4,200 refreshes from the start.
  const { page, close } = await open({ width: 1280, height: 720, ratio: 1 }, 'study=open');
  await page.waitForFunction(() => window.intro.refresh >= 140, null, { timeout: 30000 });
  await page.getByRole('button', { name: 'Pause' }).click();
  for (let round = 0; round < 3; ++round) {
    const target = round === 1 ? 4199 : 4200;
    const ms = await page.evaluate(async (target) => {
      // The run so far is taken to be a minute long: without keys, its first minute is known.
      window.intro.latest = Math.max(window.intro.latest, 4200);
      const start = performance.now();
      window.intro.goTo(target);
      await new Promise((resolve) => {
        const poll = () => (window.intro.replaying ? setTimeout(poll, 1) : resolve());
        poll();
      });
      return performance.now() - start;
    }, target);
    console.log(`replay of ${target} refreshes: ${ms.toFixed(0)} ms`);
  }
  await close();
} finally {
  await browser.close();
  server.closeAllConnections();
  server.close();
}
