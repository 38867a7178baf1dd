// Drives the intro's web page in headless Chromium.
//
//   node web_test.mjs page   --site DIR --modules DIR
//   node web_test.mjs frames --site DIR --modules DIR --record INTRO_RECORD --work DIR
//   node web_test.mjs screens --site DIR --modules DIR --work DIR
//
// page:   the page as a visitor sees it: the picture after the fade-in, keys, the end of the
//         run and starting it again.
// screens: the page at common viewports (desktop, phone): layout, every pixel of both modes
//         on the screen, the touch buttons, and how it fails when it cannot run; screenshots
//         go to the work folder.
// frames: the page under its virtual clock shows the same refreshes as the headless display
//         for the same key script, and its canvas holds the same pictures as intro-record's.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [mode, ...rest] = process.argv.slice(2);
const options = {};
for (let i = 0; i + 1 < rest.length; i += 2) options[rest[i].replace(/^--/, '')] = rest[i + 1];

const failures = [];
function check(ok, message) {
  if (!ok) failures.push(message);
  return ok;
}

// ---- small helpers -------------------------------------------------------------------------

// Serves the site; under /octet/ with the program as application/octet-stream, as some servers
// do, under /nowasm/ without the program, under /nojs/ without its script, and under /slow/
// with the program's second half two seconds late.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const variant = /^\/(octet|nowasm|nojs|slow)\//.exec(name);
    if (variant) name = name.slice(variant[0].length - 1);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    const missing = variant && ((variant[1] === 'nowasm' && name.endsWith('.wasm')) ||
      (variant[1] === 'nojs' && name.endsWith('.js')));
    if (missing || !file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const octet = variant && variant[1] === 'octet' && name.endsWith('.wasm');
    const type = octet ? 'application/octet-stream' : types[path.extname(file)];
    response.writeHead(200, {
      'Content-Type': type || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size,
      'Cache-Control': 'no-store',
    });
    if (variant && variant[1] === 'slow' && name.endsWith('.wasm')) {
      const bytes = fs.readFileSync(file);
      response.write(bytes.subarray(0, bytes.length >> 1));
      setTimeout(() => response.end(bytes.subarray(bytes.length >> 1)), 2000);
      return;
    }
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// 8-bit RGB, RGBA or palette, not interlaced: what Chromium's screenshots and intro-record
// write.
function decodePng(bytes) {
  let offset = 8;
  let width = 0, height = 0, channels = 0, colours = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour = body[9], interlace = body[12];
      if (depth !== 8 || ![2, 3, 6].includes(colour) || interlace !== 0) {
        throw new Error(`unexpected PNG format (depth ${depth}, colour ${colour})`);
      }
      channels = { 2: 3, 3: 1, 6: 4 }[colour];
    } else if (type === 'PLTE') {
      colours = Buffer.from(body);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      if (channels === 1) colours.copy(out, o, line[x] * 3, line[x] * 3 + 3);
      else line.copy(out, o, x * channels, x * channels + 3);
      out[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, rgba: out };
}

// FNV-1a, as the web display digests each refresh.
function digest(bytes) {
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
  return hash >>> 0;
}

function rawRecords(bytes) {
  const records = [];
  let offset = 0;
  while (offset < bytes.length) {
    const size = 1 + (bytes[offset] === 0x13 ? 64000 : 4000) + 768;
    records.push(bytes.subarray(offset, offset + size));
    offset += size;
  }
  return records;
}

async function launch() {
  const require = createRequire(path.join(path.resolve(options.modules), 'package.json'));
  const { chromium } = require('playwright-core');
  // Playwright starts Chromium with a new empty profile directory of its own; the sandbox
  // cannot run as root.
  return chromium.launch({
    executablePath: process.env.INTRO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

async function openPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 1 });
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`console error: ${message.text()}`);
  });
  await page.goto(url);
  return page;
}

// ---- the page as a visitor sees it ---------------------------------------------------------

const Rgb = (r, g, b) => ({ r, g, b });

// Palette entries 3 and 5 of the built-in picture, (0, 40, 60) and (0, 16, 48), as the page
// converts the DAC's 6-bit components.
async function separatorColours(page) {
  const [zero, c40, c60, c16, c48] = await page.evaluate(() => [0, 40, 60, 16, 48].map(introDacToByte));
  return { 186: Rgb(zero, c40, c60), 187: Rgb(zero, c16, c48) };
}

function checkPicture(shot, separators) {
  check(Math.abs(shot.width * 3 - shot.height * 4) <= 4, `screen is ${shot.width} x ${shot.height}, not 4:3`);
  // The centre of pixel (x, y) of the 320 x 200 picture.
  const at = (x, y) => {
    const sx = Math.floor((x + 0.5) * shot.width / 320);
    const sy = Math.floor((y + 0.5) * shot.height / 200);
    const i = (sy * shot.width + sx) * 4;
    return Rgb(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]);
  };
  const isOrange = (c) => c.r >= 64 && c.r >= c.g && c.g >= c.b && c.r - c.b >= 48;
  const isBlack = (c) => Math.max(c.r, c.g, c.b) <= 16;
  const near = (c, e) => Math.abs(c.r - e.r) <= 2 && Math.abs(c.g - e.g) <= 2 && Math.abs(c.b - e.b) <= 2;
  const show = (c) => `(${c.r}, ${c.g}, ${c.b})`;

  let logo = 0, orange = 0, strayAroundLogo = null;
  for (let y = 0; y < 165; ++y) {
    const panelRow = y >= 64 && y <= 82;
    for (let x = 0; x < 320; ++x) {
      const c = at(x, y);
      if (y >= 40 && y <= 144 && x >= 35 && x <= 284) {
        if (panelRow) continue;  // the message panel lies over the logo there
        ++logo;
        if (isOrange(c)) ++orange;
      } else if (!panelRow && !isBlack(c) && strayAroundLogo === null) {
        strayAroundLogo = `(${x}, ${y}) is ${show(c)}`;
      }
    }
  }
  check(orange >= logo / 5, `logo: only ${orange} of ${logo} pixels in rows 40..144, columns 35..284 are orange`);
  check(strayAroundLogo === null, `around the logo the screen should be black, but ${strayAroundLogo}`);

  let band = 0, lit = 0;
  for (let y = 165; y <= 185; ++y) {
    for (let x = 20; x <= 299; ++x) {
      ++band;
      if (!isBlack(at(x, y))) ++lit;
    }
  }
  check(lit >= band / 200, `scroller: only ${lit} of ${band} pixels of rows 165..185 are lit`);
  for (const [row, colour] of Object.entries(separators)) {
    const y = Number(row);
    let wrong = null;
    for (let x = 0; x < 320 && wrong === null; ++x) {
      const c = at(x, y);
      const inLine = x >= 20 && x <= 299;
      if (inLine ? !near(c, colour) : !isBlack(c)) wrong = `(${x}, ${y}) is ${show(c)}`;
    }
    check(wrong === null, `separator row ${y} should be ${show(colour)} on columns 20..299: ${wrong}`);
  }
}

const KeyCases = [
  [{ key: 'a' }, 0x61], [{ key: 'A' }, 0x41], [{ key: '+' }, 0x2b], [{ key: '4' }, 0x34],
  [{ key: ' ' }, 0x20], [{ key: 'Enter' }, 0x0d], [{ key: 'Escape' }, 0x1b],
  [{ key: 'Backspace' }, 0x08], [{ key: 'F13' }, 0], [{ key: 'ArrowLeft' }, 0],
  [{ key: 'PageDown' }, 0], [{ key: 'Home' }, 0], [{ key: 'End' }, 0], [{ key: 'é' }, 0],
  [{ key: 'Shift' }, null], [{ key: 'Dead' }, null],
  // The browser's own.
  [{ key: 'F1' }, null], [{ key: 'F5' }, null], [{ key: 'F11' }, null], [{ key: 'F12' }, null],
  [{ key: 'Tab' }, null], [{ key: 'Tab', shiftKey: true }, null], [{ key: 'r', ctrlKey: true }, null],
  [{ key: 'Enter', altKey: true }, null], [{ key: 'a', metaKey: true }, null],
];

async function pageTest(browser, base) {
  const page = await openPage(browser, base + '/index.html');
  const intro = () => page.evaluate(() => ({ ...window.intro, digests: undefined, captures: undefined }));

  const codes = await page.evaluate((cases) => cases.map(([event]) => introKeyCode(event)), KeyCases);
  KeyCases.forEach(([event, expected], i) =>
    check(codes[i] === expected, `key ${JSON.stringify(event)} gives ${codes[i]}, not ${expected}`));

  // 64 refreshes of text fade and 64 of fade-in. The colour swing then starts to turn the logo
  // blue; "2" stops it (detail level 1) while the logo is still orange, and leaves the frames to
  // the frame cap instead of the swing's palette upload.
  await page.waitForFunction(() => window.intro.refresh >= 129, null, { timeout: 30000 });
  await page.keyboard.press('2');
  const atTwo = (await intro()).refresh;
  check(atTwo <= 150, `"2" was typed only at refresh ${atTwo}; the swing had turned the logo`);
  await page.waitForTimeout(500);
  let state = await intro();
  check(state.mode === 0x13, `after the fade-in the page shows mode ${state.mode}`);
  check(state.running && state.refresh >= atTwo + 20,
    `at detail level 1 the page went from refresh ${atTwo} to ${state.refresh} in half a second`);
  const screen = page.locator('#canvas');
  const shot = decodePng(await screen.screenshot());
  checkPicture(shot, await separatorColours(page));
  const screenBox = await screen.boundingBox();
  const tableBox = await page.locator('#keys').boundingBox();
  check(tableBox && tableBox.y >= screenBox.y + screenBox.height, 'the key table stands under the picture');

  // The browser's keys leave the intro running.
  for (const key of ['F11', 'Tab', 'Shift+Tab', 'Alt+Enter', 'Control+Shift+I']) await page.keyboard.press(key);
  await page.waitForTimeout(300);
  state = await page.evaluate(() => ({ running: window.intro.running, typed: window.intro.typed }));
  check(state.running && state.typed.length === 1,
    `after F11, Tab and shortcuts the intro ${state.running ? 'runs' : 'has ended'} and got ${state.typed.length - 1} of them`);
  await page.evaluate(() => document.activeElement && document.activeElement.blur());

  await page.keyboard.press('+');
  // The page's timer paces the refreshes at 70 a second; a slow machine may fall behind.
  const rate = await page.evaluate(async () => {
    const start = [window.intro.refresh, performance.now()];
    await new Promise((resolve) => setTimeout(resolve, 1000));
    return (window.intro.refresh - start[0]) * 1000 / (performance.now() - start[1]);
  });
  check(rate >= 35 && rate <= 73, `the page shows ${rate.toFixed(1)} refreshes a second, not 70`);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  state = await intro();
  check(state.exitCode === 0, `the run ended with exit code ${state.exitCode}`);
  // Counted from the refresh after which the program took Escape, not from when it was typed.
  const fadeOut = state.refresh - state.keyTakenAt;
  check(fadeOut === 64, `the fade-out lasted ${fadeOut} refreshes, not 64`);
  const ended = page.locator('#ended');
  check(await ended.isVisible(), 'the page says that the intro has ended');
  check(/intro has ended/i.test(await ended.innerText()), 'the end line names the end');

  await page.getByRole('button', { name: /start it again/i }).click();
  await page.waitForFunction(() => window.intro.runs === 2 && window.intro.refresh >= 70, null,
    { timeout: 15000 });
  check(!(await ended.isVisible()), 'the end line goes away when the intro starts again');
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  await page.close();
}

// ---- the same refreshes as the headless display --------------------------------------------

// Every key, every detail level (the frame cap at levels 1 and 2 too), and the exit.
const KeyScript = '140:2 170:+ 190:+ 200:Space 230:Enter 260:1 300:3 330:4 360:- 380:F1';
const Captures = [1, 40, 64, 65, 100, 128, 129, 171, 201, 262, 299, 331, 381, 400];

async function framesTest(browser, base) {
  const work = path.resolve(options.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const raw = path.join(work, 'run.bin');
  const pngDir = path.join(work, 'png');
  let recordCode = 0;
  try {
    execFileSync(options.record, ['--keys', KeyScript, '--raw', raw, '--png', pngDir, '--select',
      Captures.join(',')], { stdio: ['ignore', 'ignore', 'inherit'] });
  } catch (error) {
    recordCode = error.status;
  }
  const records = rawRecords(fs.readFileSync(raw));

  const query = `?clock=virtual&keys=${encodeURIComponent(KeyScript)}&capture=${Captures.join(',')}`;
  const page = await openPage(browser, base + '/index.html' + query);
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
  const run = await page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests }));
  check(run.exitCode === recordCode, `exit code ${run.exitCode} in the page, ${recordCode} headless`);
  check(run.digests.length === records.length,
    `${run.digests.length} refreshes in the page, ${records.length} headless`);
  const firstDiffering = records.findIndex((record, i) => run.digests[i] !== digest(record));
  check(firstDiffering < 0, `refresh ${firstDiffering + 1} differs between the page and the headless display`);

  for (const number of Captures) {
    if (number > records.length) continue;
    const file = path.join(pngDir, String(number).padStart(6, '0') + '.png');
    const expected = decodePng(fs.readFileSync(file));
    const shown = await page.evaluate((n) => {
      const capture = window.intro.captures[n];
      if (!capture) return null;
      let binary = '';
      for (let i = 0; i < capture.rgba.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, capture.rgba.subarray(i, i + 0x8000));
      }
      return { width: capture.width, height: capture.height, rgba: btoa(binary) };
    }, number);
    if (!check(shown !== null, `the page kept no picture of refresh ${number}`)) continue;
    const rgba = Buffer.from(shown.rgba, 'base64');
    const same = shown.width === expected.width && shown.height === expected.height &&
      rgba.equals(expected.rgba);
    check(same, `the canvas at refresh ${number} (${shown.width} x ${shown.height}) differs from ` +
      `intro-record's picture (${expected.width} x ${expected.height})`);
  }
  await page.close();
}

// ---- the page at common viewports ---------------------------------------------------------

const Viewports = [
  { name: 'desktop-1920x1080', width: 1920, height: 1080, ratio: 1, desktop: true },
  { name: 'desktop-1280x720', width: 1280, height: 720, ratio: 1, desktop: true },
  { name: 'phone-390x844', width: 390, height: 844, ratio: 3, touch: true },
  { name: 'phone-360x740', width: 360, height: 740, ratio: 3, touch: true },
  { name: 'phone-844x390', width: 844, height: 390, ratio: 3, touch: true },
  // A picture smaller than the text mode.
  { name: 'small-640x480', width: 640, height: 480, ratio: 1 },
];

// The touch buttons and the key each one types.
const Buttons = [
  ['Scroll slower (-)', 0x2d], ['Scroll faster (+)', 0x2b], ['Hurry', 0x20], ['Next message', 0x0d],
  ['Detail 1', 0x31], ['Detail 2', 0x32], ['Detail 3', 0x33], ['Detail 4', 0x34], ['Quit', 0x1b],
];

async function newPage(browser, viewport, contextOptions = {}) {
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

// The heights (axis 'y') or widths ('x') of the stripes of a picture of alternating black and
// white source rows or columns, in device pixels, measured along the middle column or row of the
// screen between the places where the brightness crosses mid-grey: one stripe for each source
// row or column, all as high as one another within a device pixel.
function stripes(shot, axis) {
  const count = axis === 'x' ? shot.width : shot.height;
  const level = (i) => {
    const x = axis === 'x' ? i : Math.floor(shot.width / 2);
    const y = axis === 'x' ? Math.floor(shot.height / 2) : i;
    return shot.rgba[(y * shot.width + x) * 4 + 1] / 255 - 0.5;
  };
  const edges = [0];
  for (let i = 0; i + 1 < count; ++i) {
    const a = level(i), b = level(i + 1);
    if ((a < 0) !== (b < 0)) edges.push(i + 0.5 + a / (a - b));
  }
  edges.push(count);
  return edges.slice(1).map((edge, i) => edge - edges[i]);
}

// On a screen with fewer pixels than the mode: each source column (row) lit alone on black must
// still show. The brightest pixel of the faintest one, 0 to 255.
async function faintestLine(page, width, height, axis) {
  return page.evaluate(([width, height, axis]) => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const lines = axis === 'x' ? width : height;
    let faintest = { line: -1, level: 256 };
    for (let line = 0; line < lines; ++line) {
      const rgba = new Uint8Array(width * height * 4);
      for (let i = 3; i < rgba.length; i += 4) rgba[i] = 255;
      for (let j = 0; j < (axis === 'x' ? height : width); ++j) {
        const at = axis === 'x' ? (j * width + line) * 4 : (line * width + j) * 4;
        rgba.fill(255, at, at + 3);
      }
      window.intro.show(rgba, width, height);
      const strip = axis === 'x'
        ? context.getImageData(0, canvas.height >> 1, canvas.width, 1).data
        : context.getImageData(canvas.width >> 1, 0, 1, canvas.height).data;
      let level = 0;
      for (let i = 1; i < strip.length; i += 4) level = Math.max(level, strip[i]);
      if (level < faintest.level) faintest = { line, level };
    }
    return faintest;
  }, [width, height, axis]);
}

async function canvasPixels(page) {
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };
  });
  return { ...shown, rgba: Buffer.from(shown.rgba, 'base64') };
}

async function checkViewport(browser, base, work, viewport) {
  const { page, errors, close } = await newPage(browser, viewport);
  const where = viewport.name;
  await page.goto(base + '/index.html');
  await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
  await page.screenshot({ path: path.join(work, `${where}.png`) });

  const layout = await page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };
    };
    const canvas = document.getElementById('canvas');
    return {
      canvas: box('canvas'), keys: box('keys'), pixels: [canvas.width, canvas.height],
      innerWidth, innerHeight,
      scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
    };
  });
  const { canvas } = layout;
  check(canvas.x >= 0 && canvas.y >= 0 && canvas.right <= layout.innerWidth + 0.5 &&
    canvas.bottom <= layout.innerHeight + 0.5,
  `${where}: the picture (${JSON.stringify(canvas)}) leaves the visible area`);
  const [w, h] = layout.pixels;
  check(Math.abs(w * 3 - h * 4) <= 4, `${where}: the picture is ${w} x ${h} device pixels, not 4:3`);
  check(layout.scroll[0] <= layout.innerWidth, `${where}: the page is ${layout.scroll[0]} px wide`);
  if (viewport.desktop) {
    check(layout.keys.bottom <= layout.innerHeight && layout.scroll[1] <= layout.innerHeight,
      `${where}: the key table ends at y = ${layout.keys.bottom}, the page is ${layout.scroll[1]} px high`);
  }

  // Full screen keeps the 4:3 box, as large as the screen allows; a double-click leaves it.
  if (viewport.desktop) {
    await page.getByRole('button', { name: 'Full screen' }).click();
    await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
    await page.waitForTimeout(200);
    const full = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { id: document.fullscreenElement.id, width: r.width, height: r.height, innerWidth, innerHeight };
    });
    check(full.id === 'room' && Math.abs(full.width * 3 - full.height * 4) <= 4 &&
      (Math.abs(full.width - full.innerWidth) <= 1 || Math.abs(full.height - full.innerHeight) <= 1),
    `${where}: full screen shows ${JSON.stringify(full)}`);
    await page.locator('#canvas').dblclick();
    await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 });
  }

  // Each button types its key; Quit ends the run.
  const typed = [];
  for (const [name, code] of Buttons) {
    const button = page.getByRole('button', { name, exact: true });
    if (viewport.touch) await button.tap(); else await button.click();
    typed.push(code);
  }
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  const state = await page.evaluate(() => ({ typed: window.intro.typed, exitCode: window.intro.exitCode }));
  check(JSON.stringify(state.typed) === JSON.stringify(typed),
    `${where}: the buttons typed ${state.typed}, not ${typed}`);
  check(state.exitCode === 0, `${where}: Quit ended the run with ${state.exitCode}`);
  check(await page.getByRole('button', { name: /start it again/i }).isVisible(),
    `${where}: no way to start the intro again`);

  // The canvas's pixels are the screen's: it is as large as its own pixel count says.
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return [r.width * devicePixelRatio - canvas.width, r.height * devicePixelRatio - canvas.height];
  });
  check(Math.abs(size[0]) < 0.5 && Math.abs(size[1]) < 0.5, `${where}: the canvas is stretched by ${size} device pixels`);
  // Every column and row of both modes reaches the screen, each as wide as the others.
  for (const [width, height] of [[720, 400], [320, 200]]) {
    for (const axis of ['x', 'y']) {
      await page.evaluate(([width, height, axis]) => {
        const rgba = new Uint8Array(width * height * 4);
        for (let y = 0; y < height; ++y) {
          for (let x = 0; x < width; ++x) {
            const lit = ((axis === 'x' ? x : y) & 1) === 1;
            rgba.fill(lit ? 255 : 0, (y * width + x) * 4, (y * width + x) * 4 + 3);
            rgba[(y * width + x) * 4 + 3] = 255;
          }
        }
        window.intro.show(rgba, width, height);
      }, [width, height, axis]);
      const shot = await canvasPixels(page);
      const shown = axis === 'x' ? shot.width : shot.height;
      if (shown < (axis === 'x' ? width : height)) {
        const dark = await faintestLine(page, width, height, axis);
        check(dark.level >= 48, `${where}: ${width} x ${height} on ${shot.width} x ${shot.height}: ` +
          `${axis === 'x' ? 'column' : 'row'} ${dark.line} lit alone shows at most ${dark.level}`);
        continue;
      }
      const heights = stripes(shot, axis);
      const expected = axis === 'x' ? width : height;
      const [low, high] = [Math.min(...heights), Math.max(...heights)];
      check(heights.length === expected && high - low <= 1,
        `${where}: ${width} x ${height} on ${shot.width} x ${shot.height}: ${heights.length} of ` +
        `${expected} ${axis === 'x' ? 'columns' : 'rows'}, from ${low.toFixed(2)} to ` +
        `${high.toFixed(2)} pixels`);
    }
  }
  for (const error of errors) failures.push(`${where}: ${error}`);
  await close();
}

// How the page fails: each case's address, what the page must say, and whether errors are
// expected in the console.
const Failures = [
  { name: 'program as octet-stream', url: '/octet/index.html', runs: true },
  { name: 'slow program', url: '/slow/index.html', loading: /^Loading the intro… 50 %$/, runs: true },
  { name: 'program missing', url: '/nowasm/index.html', says: /^The page could not load index\.wasm \(404/, consoleErrors: true },
  { name: 'script missing', url: '/nojs/index.html', says: /^The page could not load index\.js\.$/, consoleErrors: true },
  { name: 'bad key script', url: '/index.html?clock=virtual&keys=' + encodeURIComponent('<b>x</b>'), says: /^intro: .*<b>x<\/b>/, consoleErrors: true },
  { name: 'no WebAssembly', url: '/index.html', init: () => { delete window.WebAssembly; }, gif: /cannot run WebAssembly/ },
  { name: 'no JavaScript', url: '/index.html', context: { javaScriptEnabled: false }, gif: /JavaScript/ },
];

async function failureCases(browser, base) {
  for (const test of Failures) {
    const { page, errors, close } = await newPage(browser, Viewports[1], test.context);
    if (test.init) await page.addInitScript(test.init);
    await page.goto(base + test.url);
    const where = test.name;
    const status = page.locator('#status');
    if (test.loading) {
      const text = page.locator('#loading-text');
      await page.waitForFunction(() => /%/.test(document.getElementById('loading-text').textContent), null, { timeout: 5000 });
      check(test.loading.test(await text.innerText()) && await text.isVisible(),
        `${where}: while loading the page says "${await text.innerText()}"`);
    }
    if (test.runs) {
      await page.waitForFunction(() => window.intro.refresh >= 10, null, { timeout: 30000 });
      check((await status.innerText()) === '', `${where}: the page says "${await status.innerText()}"`);
      check(!(await page.locator('#loading').isVisible()), `${where}: the page still says it is loading`);
    }
    if (test.says) {
      await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 30000 });
      const text = await status.innerText();
      check(test.says.test(text) && !text.includes('\n'), `${where}: the page says "${text}"`);
      check(!(await page.locator('#loading').isVisible()), `${where}: the page still says it is loading`);
      check(!(await page.getByRole('button', { name: /start it again/i }).isVisible()),
        `${where}: the page offers to start again what cannot start`);
    }
    if (test.gif) {
      const notice = page.locator('.notice', { hasText: test.gif });
      check(await notice.isVisible(), `${where}: no message that says why`);
      const gif = await page.evaluate(() => [...document.images].some((i) => i.complete && i.naturalWidth > 0 && /intro\.gif$/.test(i.src)));
      check(gif, `${where}: the recording of the intro is not shown`);
      check(!/Aborted|wasm/.test(await page.locator('body').innerText()), `${where}: toolchain text on the page`);
    }
    if (!test.consoleErrors) for (const error of errors) failures.push(`${where}: ${error}`);
    await close();
  }
}

async function screensTest(browser, base) {
  const work = path.resolve(options.work);
  fs.mkdirSync(work, { recursive: true });
  for (const viewport of Viewports) await checkViewport(browser, base, work, viewport);
  await failureCases(browser, base);
}

// ---- main ----------------------------------------------------------------------------------

const site = path.resolve(options.site);
const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launch();
try {
  if (mode === 'page') await pageTest(browser, base);
  else if (mode === 'frames') await framesTest(browser, base);
  else if (mode === 'screens') await screensTest(browser, base);
  else throw new Error(`unknown mode ${mode}`);
} catch (error) {
  failures.push(error.stack || String(error));
} finally {
  await browser.close();
  server.close();
}
for (const failure of failures) console.error('FAILED: ' + failure);
if (failures.length === 0) console.log(`web ${mode} test passed`);
process.exit(failures.length === 0 ? 0 : 1);
