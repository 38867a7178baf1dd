// The looks: the toggle and its memory, the sharp look against intro-record's, the crt look's pace,
// the workers' pictures against the program's own and intro-record's, and the page's own drawing
// where workers cannot run.
import { check, checkErrors, compareRgba } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { recordScreenshot } from './support/native.mjs';
import { canvasPixels, Desktop, goTo, newPage, pageAddress, rateOver, reload, Viewports, waitForRefresh } from './support/page.mjs';

test('the look\'s toggle, its memory and its pace', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  await goTo(page, pageAddress(base));
  const look = () => page.evaluate(() => [window.intro.look,
    document.getElementById('look').getAttribute('aria-pressed')]);
  await page.waitForFunction(() => window.intro.refresh >= 140, null, { timeout: 30000 });
  check(JSON.stringify(await look()) === '["sharp","false"]', `a first visit shows ${await look()}`);
  await page.getByRole('button', { name: 'CRT look' }).click();
  // The page keeps its pace in the crt look (the machine's load may slow it).
  const canvas = await page.evaluate(() => ['width', 'height'].map((k) => document.getElementById('canvas')[k]));
  const rate = await rateOver(page, 1000);
  check(rate >= 35 && rate <= 73, `in the crt look at ${canvas} the page shows ${rate.toFixed(1)} refreshes a second`);
  for (const expected of ['crt', 'sharp']) {
    await reload(page);
    await page.waitForFunction(() => window.intro.refresh >= 1, null, { timeout: 30000 });
    check((await look())[0] === expected, `after a reload the look is ${(await look())[0]}, not ${expected}`);
    check((await page.evaluate(() => document.getElementById('study').hidden)), 'the study panel opened by itself');
    if (expected === 'crt') await page.getByRole('button', { name: 'CRT look' }).click();
  }
  await goTo(page, pageAddress(base, 'look=crt'));
  await page.waitForFunction(() => window.intro.refresh >= 1, null, { timeout: 30000 });
  check((await look())[0] === 'crt', 'look=crt in the address does not choose the crt look');
  checkErrors('look', errors);
  await close();
});

test('without storage the page still runs and toggles', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  await page.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
  });
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 140, null, { timeout: 30000 });
  await page.getByRole('button', { name: 'CRT look' }).click();
  await page.getByRole('button', { name: 'Study' }).click();
  await page.waitForTimeout(300);
  check(await page.evaluate(() => window.intro.look === 'crt' && window.intro.running),
    'without storage the look does not switch');
  checkErrors('look without storage', errors);
  await close();
});

// The sharp look on the canvas is the window's and intro-record's at the same size, byte for
// byte, in both modes: paused, and a step on from the text mode.
test('the sharp look at 1280 x 960 is intro-record\'s', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, { width: 1654, height: 1130, ratio: 1 });
  await goTo(page, pageAddress(base, 'look=sharp&study=open'));
  await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
  await page.locator('#pause').evaluate((button) => button.click());
  await page.waitForTimeout(300);
  const compare = async (what) => {
    const at = await page.evaluate(() => window.intro.drawn);
    const shown = await canvasPixels(page);
    const recorded = recordScreenshot(await page.evaluate(() => window.intro.keyScript()), at, 'sharp-grown');
    check(shown.width === 1280 && shown.height === 960 && shown.rgba.equals(recorded.rgba),
      `${what}: the sharp look of refresh ${at} (${shown.width} x ${shown.height}) differs from intro-record --look sharp: ` +
      JSON.stringify(shown.rgba.length === recorded.rgba.length ? compareRgba(shown.rgba, recorded.rgba) : null));
  };
  await compare('paused');
  await page.evaluate(() => window.intro.goTo(30));
  await waitForRefresh(page, 30);
  await page.locator('#step').evaluate((button) => button.click());
  await waitForRefresh(page, 31);
  await compare('the text mode, a step on');
  checkErrors('sharp at 1280 x 960', errors);
  await close();
});

// The crt look drawn by the page's workers has the bytes of the program's own drawing of the
// same refresh at the same size, and of intro-record's at 1280 x 960; paused, stepped, gone
// back on the timeline and resized, the canvas shows the refresh the page is at.
const WorkerCases = [
  { name: 'canvas 1280 x 960', viewport: { width: 1654, height: 1130, ratio: 1 }, record: true,
    resize: { width: 1280, height: 720 } },
  { name: 'phone 390 x 844 at 3x', viewport: Viewports[2] },
];

// Waits for the workers' picture of the refresh last drawn (a late retrace just before the pause
// is not drawn), `expected` if given, and checks it; returns that refresh.
async function lookByWorkers(page, where, record, expected = 0) {
  const at = await page.waitForFunction((expected) => window.intro.lookBy === 'workers' && !window.intro.replaying &&
    window.intro.lookShown === window.intro.drawn && (expected === 0 || window.intro.drawn === expected) &&
    window.intro.drawn, expected, { timeout: 20000 })
    .then((handle) => handle.jsonValue(), () => null);
  if (!check(at, `${where}: the workers drew no picture of the refresh shown (${JSON.stringify(await page.evaluate(
    () => [window.intro.refresh, window.intro.drawn, window.intro.lookShown, window.intro.lookBy]))})`)) return;
  const workers = await canvasPixels(page);
  // The program draws the shown refresh itself when the look is chosen again.
  await page.evaluate(() => { window.intro.lookBy = null; });
  for (let i = 0; i < 2; ++i) await page.locator('#look').evaluate((button) => button.click());
  await page.waitForFunction(() => window.intro.lookBy === 'page', null, { timeout: 10000 }).catch(() => {});
  const own = await canvasPixels(page);
  check(own.width === workers.width && own.height === workers.height && own.rgba.equals(workers.rgba),
    `${where}: at refresh ${at} the workers' picture (${workers.width} x ${workers.height}) differs from the program's ` +
    `(${own.width} x ${own.height}): ${JSON.stringify(own.rgba.length === workers.rgba.length ? compareRgba(own.rgba, workers.rgba) : null)}`);
  if (record && workers.width === 1280 && workers.height === 960) {
    const recorded = recordScreenshot(await page.evaluate(() => window.intro.keyScript()), at, 'crt');
    check(recorded.rgba.equals(workers.rgba), `${where}: at refresh ${at} the workers' picture differs from intro-record --look crt`);
  }
  return at;
}

for (const workerCase of WorkerCases) {
  test(`the crt look by workers: ${workerCase.name}`, async ({ browser, base }) => {
    const { page, errors, close } = await newPage(browser, workerCase.viewport);
    await goTo(page, pageAddress(base, 'look=crt&study=open'));
    await page.waitForFunction(() => window.intro.refresh >= 200 && window.intro.lookWorkers >= 2 &&
      window.intro.lookBy === 'workers', null, { timeout: 30000 }).catch(() => {});
    const where = `crt by workers, ${workerCase.name}`;
    await page.locator('#pause').evaluate((button) => button.click());
    // The refresh already due is still shown.
    await page.waitForTimeout(300);
    const paused = await lookByWorkers(page, `${where}, paused`, workerCase.record);
    const step = () => page.locator('#step').evaluate((button) => button.click());
    await step();
    if (paused) await lookByWorkers(page, `${where}, a step on`, workerCase.record, paused + 1);
    // Back to the text mode (whose new size the program draws itself), then a step on.
    await page.evaluate(() => window.intro.goTo(30));
    await waitForRefresh(page, 30);
    await step();
    await lookByWorkers(page, `${where}, gone back to refresh 30 and a step on`, workerCase.record, 31);
    if (workerCase.resize) {
      // The program draws the new size itself once the page has laid it out; a step before then
      // could go to the workers at the old size and be shown just before the sharp picture that
      // stands in at the new one.
      await page.evaluate(() => { window.intro.lookBy = null; });
      await page.setViewportSize(workerCase.resize);
      await page.waitForFunction(() => window.intro.lookBy === 'page', null, { timeout: 10000 }).catch(() => {});
      await step();
      await lookByWorkers(page, `${where}, resized to ${workerCase.resize.width} x ${workerCase.resize.height}`, false, 32);
    }
    checkErrors(where, errors);
    await close();
  });
}

// Where the workers cannot start, or fail as they start, the page draws the look itself.
for (const [folder, what] of [['noworker', 'crt-look.js'], ['nolookwasm', 'crt-look.wasm']]) {
  test(`the crt look without ${what}`, async ({ browser, base }) => {
    const { page, errors, close } = await newPage(browser, Desktop);
    await goTo(page, pageAddress(base, 'look=crt', `/${folder}`));
    await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
    const before = await page.evaluate(() => window.intro.lookPictures);
    const rate = await rateOver(page, 1000);
    const state = await page.evaluate(() => ({ by: window.intro.lookBy, workers: window.intro.lookWorkers,
      pictures: window.intro.lookPictures }));
    check(state.by === 'page' && state.workers === 0 && state.pictures > before + 10 && rate >= 35,
      `without ${what} the page shows ${JSON.stringify(state)} at ${rate.toFixed(1)} refreshes a second`);
    checkErrors(`crt without ${what}`, errors, /Failed to load resource|404/);
    await close();
  });
}
