// Opening the page in the browser and reading it back.
import { decodePng } from './checks.mjs';

// `step`: the device pixels a place or size on the page can be a multiple of and still lie on
// whole device pixels (page/layout.js); `sideways`: a phone held sideways.
export const Viewports = [
  { name: 'desktop-1920x1080', width: 1920, height: 1080, ratio: 1, step: 1, desktop: true },
  { name: 'desktop-1280x720', width: 1280, height: 720, ratio: 1, step: 1, desktop: true },
  { name: 'phone-390x844', width: 390, height: 844, ratio: 3, step: 3, touch: true },
  { name: 'phone-360x740', width: 360, height: 740, ratio: 3, step: 3, touch: true },
  { name: 'phone-844x390', width: 844, height: 390, ratio: 3, step: 3, touch: true, sideways: true },
  // A smaller phone held sideways, whose column beside the picture is narrower and shorter.
  { name: 'phone-740x360', width: 740, height: 360, ratio: 3, step: 3, touch: true, sideways: true },
  { name: 'desktop-1280x720-at-1.5', width: 1280, height: 720, ratio: 1.5, step: 3, desktop: true },
  { name: 'laptop-1536x864-at-1.25', width: 1536, height: 864, ratio: 1.25, step: 5, desktop: true },
  // A picture smaller than the text mode.
  { name: 'small-640x480', width: 640, height: 480, ratio: 1, step: 1 },
];
export const Desktop = Viewports[1];
// A window as tall as the key table under the picture needs.
export const Tall = { name: 'desktop-1280x1100', width: 1280, height: 1100, ratio: 1 };

// The page's address with the test hooks on: `query` is the rest of the address's query, and
// `folder` one of the server's variants (support/server.mjs).
export function pageAddress(base, query = '', folder = '') {
  return `${base}${folder}/index.html?test-hooks${query ? '&' + query : ''}`;
}

// A page of its own in a new browser context, with its errors and console errors collected.
export async function newPage(browser, viewport, contextOptions = {}) {
  const context = await browser.newContext({
    viewport: { width: viewport.width, height: viewport.height },
    deviceScaleFactor: viewport.ratio, hasTouch: !!viewport.touch, isMobile: !!viewport.touch,
    ...contextOptions,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  return { page, errors, close: () => context.close() };
}

// Loads the address and waits for the test hooks, which come with the page's modules.
export async function goTo(page, address) {
  await page.goto(address);
  await page.waitForFunction(() => window.intro !== undefined, null, { timeout: 10000 });
}
export async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.intro !== undefined, null, { timeout: 10000 });
}

export const waitForRefresh = (page, at) => page.waitForFunction((at) => !window.intro.replaying &&
  window.intro.refresh === at && window.intro.drawn === at, at, { timeout: 60000 });

// Refreshes a second over `ms` of the page's time.
export function rateOver(page, ms) {
  return page.evaluate(async (ms) => {
    const start = [window.intro.refresh, performance.now()];
    await new Promise((resolve) => setTimeout(resolve, ms));
    return (window.intro.refresh - start[0]) * 1000 / (performance.now() - start[1]);
  }, ms);
}

// RGBA pixels out of the page: `read` runs in the page and gives { width, height, rgba }.
async function pixels(page, read) {
  const shown = await page.evaluate(`(() => {
    const data = (${read})();
    let binary = '';
    for (let i = 0; i < data.rgba.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.rgba.subarray(i, i + 0x8000));
    return { width: data.width, height: data.height, rgba: btoa(binary) };
  })()`);
  return { ...shown, rgba: Buffer.from(shown.rgba, 'base64') };
}

// The refresh last drawn, at the mode's own size.
export const sourcePixels = (page) => pixels(page, () => window.intro.sourcePixels());

// What the canvas holds.
export const canvasPixels = (page) => pixels(page, () => window.intro.canvasPixels());

// A picture the virtual clock's run kept of refresh `number` (capture=), or null.
export async function capturedPixels(page, number) {
  const kept = await page.evaluate((n) => window.intro.captures[n] !== undefined, number);
  return kept ? pixels(page, `() => window.intro.captures[${number}]`) : null;
}

// What the screen shows of the canvas, in device pixels: the page's screenshot, cut to the
// canvas's place.
export async function screenPixels(page) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    canvas.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = canvas.getBoundingClientRect();
    return { x: r.x * devicePixelRatio, y: r.y * devicePixelRatio, width: canvas.width, height: canvas.height };
  });
  const shot = decodePng(await page.screenshot());
  const [left, top] = [Math.round(box.x), Math.round(box.y)];
  if (left < 0 || top < 0 || left + box.width > shot.width || top + box.height > shot.height) {
    throw new Error(`the canvas (${JSON.stringify(box)}) is not all on the screen (${shot.width} x ${shot.height})`);
  }
  const rgba = Buffer.alloc(box.width * box.height * 4);
  for (let y = 0; y < box.height; ++y) {
    const from = ((top + y) * shot.width + left) * 4;
    shot.rgba.copy(rgba, y * box.width * 4, from, from + box.width * 4);
  }
  return { width: box.width, height: box.height, rgba };
}
