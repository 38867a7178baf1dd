// The first visit's weight: what a visitor's browser fetches before the page shows its first
// picture, each file as a static server sends it compressed; the crt look's workers and the
// service worker's copy of the site come after it, and the look still shows at once when chosen.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { site } from './support/native.mjs';
import { Desktop, goTo, newPage, pageAddress } from './support/page.mjs';

// The most the first picture may cost, each file gzipped at level 9, as a static server that
// compresses ahead of time serves it (nginx's gzip_static, a precompressed folder); every
// browser takes gzip. Brotli at quality 11, for the servers that have it, is shown beside it.
const Budget = 120 * 1024;

const compressed = (bytes) => ({
  gzip: zlib.gzipSync(bytes, { level: 9 }).length,
  brotli: zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
});

// Every request of the context's pages and their workers, with the time it was seen. The
// service worker's own fetches are not among them, hence the check of when it is registered.
function requestLog(context) {
  const requests = [];
  context.on('request', (request) => requests.push({ url: request.url(), at: Date.now(), request }));
  return requests;
}

test('the first picture comes before the crt look\'s workers and the service worker, within its budget', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  const requests = requestLog(page.context());
  // The time the canvas first shows a refresh, in the page's clock since the epoch, and whether
  // the canvas showed one when the service worker was registered.
  await page.addInitScript(() => {
    const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
    navigator.serviceWorker.register = (...args) => {
      window.workerAfterPicture = !document.getElementById('canvas').hidden;
      return register(...args);
    };
    new MutationObserver((changes, observer) => {
      const canvas = document.getElementById('canvas');
      if (canvas && !canvas.hidden) {
        window.firstPictureAt = performance.timeOrigin + performance.now();
        observer.disconnect();
      }
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['hidden'] });
  });
  try {
    // The page as a visitor opens it: no test hooks.
    await page.goto(`${base}/`);
    await page.waitForFunction(() => window.firstPictureAt !== undefined, null, { timeout: 30000 });
    const shownAt = await page.evaluate(() => window.firstPictureAt);
    await page.waitForFunction(() => window.workerAfterPicture !== undefined, null, { timeout: 30000 });
    check(await page.evaluate(() => window.workerAfterPicture), 'the service worker is registered before the first picture');

    // Chromium's start time where it gives one, else the time the test heard of the request.
    const before = requests.filter((r) => (r.request.timing().startTime > 0 ? r.request.timing().startTime : r.at) < shownAt);
    const files = [...new Set(before.map((r) => new URL(r.url).pathname))];
    const named = (pattern) => files.filter((file) => pattern.test(file));
    check(named(/crt-look/).length === 0, `the crt look's workers load before the look is chosen: ${named(/crt-look/)}`);

    let raw = 0, gzip = 0, brotli = 0;
    const rows = [];
    for (const file of files) {
      const bytes = fs.readFileSync(path.join(site(), file === '/' ? 'index.html' : file));
      const sizes = compressed(bytes);
      raw += bytes.length;
      gzip += sizes.gzip;
      brotli += sizes.brotli;
      rows.push(`${file} ${bytes.length} ${sizes.gzip} ${sizes.brotli}`);
    }
    console.log(`Before the first picture (file, bytes, gzip -9, brotli 11):\n  ${rows.join('\n  ')}\n` +
      `  all ${raw} ${gzip} ${brotli}`);
    check(named(/index\.wasm$/).length === 1 && named(/index\.js$/).length === 1, `the program is not among ${files}`);
    check(gzip <= Budget, `before the first picture the page fetches ${gzip} bytes gzipped, more than ${Budget}`);
    checkErrors('first visit', errors);
  } finally {
    await close();
  }
});

test('the crt look shows at once when chosen, and its workers take over', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  const requests = requestLog(page.context());
  try {
    await goTo(page, pageAddress(base));
    await page.waitForFunction(() => window.intro.refresh >= 70, null, { timeout: 30000 });
    check(!requests.some((r) => /crt-look/.test(r.url)), 'the crt look\'s workers load before the look is chosen');
    await page.getByRole('button', { name: 'CRT look' }).click();
    const chosenAt = await page.evaluate(() => [performance.now(), window.intro.lookPictures]);
    // The program draws the look until the workers are ready.
    await page.waitForFunction((before) => window.intro.lookPictures > before, chosenAt[1], { timeout: 5000 });
    const firstAfter = await page.evaluate(() => performance.now());
    check(firstAfter - chosenAt[0] < 1000, `the first crt picture came ${Math.round(firstAfter - chosenAt[0])} ms after the choice`);
    await page.waitForFunction(() => window.intro.lookBy === 'workers', null, { timeout: 30000 });
    check(requests.some((r) => /crt-look\.wasm$/.test(r.url)), 'the workers did not load their program');
    checkErrors('crt chosen', errors);
  } finally {
    await close();
  }
});
