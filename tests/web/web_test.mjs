// Drives the intro's web page in headless Chromium.
//
//   node web_test.mjs page   --site DIR --modules DIR
//   node web_test.mjs frames --site DIR --modules DIR --record INTRO_RECORD --readout STUDY_READOUT --work DIR
//   node web_test.mjs screens --site DIR --modules DIR --record INTRO_RECORD --work DIR
//   node web_test.mjs study --site DIR --modules DIR --record INTRO_RECORD --readout STUDY_READOUT --work DIR
//   node web_test.mjs pack --site DIR --modules DIR --readout STUDY_READOUT --fixture PACK_FIXTURE --work DIR
//
// page:   the page as a visitor sees it: the picture after the fade-in, keys, the end of the
//         run and starting it again.
// screens: the page at common viewports (desktop, phone): layout, every pixel of both modes
//         on the screen, the touch buttons, and how it fails when it cannot run; screenshots
//         go to the work folder.
// frames: the page under its virtual clock shows the same refreshes as the headless display
//         for the same key script, and its canvas holds the same pictures as intro-record's,
//         with the study panel open and in the crt look too; the panel reads the same state as
//         the study probe does natively (study_readout).
// study:  the study panel and the look in real time: pause, step, slow motion, going back
//         on the timeline, screenshots, and the look's toggle and its memory.
// pack:   intro packs from the address (same origin only) and from dropped or opened files:
//         the refreshes of a native run of the same pack, the pack's title, and hostile packs
//         refused in one line while the built-in intro plays.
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
// do, under /nowasm/ without the program, under /nojs/ without its script, under /noworker/
// without the crt look's worker, under /nolookwasm/ without the worker's program, and under /slow/ with the program's second half two seconds
// late; under /packs/ the files of the folder `packs`, if given.
function serve(root, packs = null) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const variant = /^\/(octet|nowasm|nojs|noworker|nolookwasm|slow)\//.exec(name);
    if (variant) name = name.slice(variant[0].length - 1);
    const [from, within] = packs && name.startsWith('/packs/') ? [packs, name.slice(6)] : [root, name];
    const file = path.join(from, within === '/' ? 'index.html' : within);
    const missing = variant && ((variant[1] === 'nowasm' && name.endsWith('.wasm')) ||
      (variant[1] === 'nojs' && name.endsWith('.js')) || (variant[1] === 'noworker' && name.startsWith('/crt-look.')) ||
      (variant[1] === 'nolookwasm' && name === '/crt-look.wasm'));
    if (missing || !file.startsWith(from) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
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
  // A burst of keys between two polls: the keyboard's buffer takes 15 and loses the rest, so the
  // key typed after it is read at once rather than after the whole burst, 29 s at one a frame.
  const burst = await page.evaluate(async () => {
    const before = window.intro.keyLog.length;
    for (let i = 0; i < 2000; ++i) window.dispatchEvent(new KeyboardEvent('keydown', { key: '3' }));
    await new Promise((resolve) => setTimeout(resolve, 500));
    return window.intro.keyLog.length - before;
  });
  check(burst === 15, `of a burst of 2000 keys the program took ${burst} in half a second, not 15`);
  const escapeTyped = Date.now();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 }).catch(() => {});
  const endedAfter = Date.now() - escapeTyped;
  check(endedAfter < 4000, `after a burst of keys the run ended ${endedAfter} ms after Escape`);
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

  const readout = studyReadout(KeyScript, Captures);
  const canvases = {};
  for (const variant of FrameVariants) {
    const where = variant.name;
    const query = `?clock=virtual&keys=${encodeURIComponent(KeyScript)}&capture=${Captures.join(',')}${variant.query}`;
    const page = await openPage(browser, base + '/index.html' + query);
    await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
    const run = await page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests }));
    check(run.exitCode === recordCode, `${where}: exit code ${run.exitCode} in the page, ${recordCode} headless`);
    check(run.digests.length === records.length,
      `${where}: ${run.digests.length} refreshes in the page, ${records.length} headless`);
    const firstDiffering = records.findIndex((record, i) => run.digests[i] !== digest(record));
    check(firstDiffering < 0, `${where}: refresh ${firstDiffering + 1} differs between the page and the headless display`);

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
      if (!check(shown !== null, `${where}: the page kept no picture of refresh ${number}`)) continue;
      const rgba = Buffer.from(shown.rgba, 'base64');
      const same = shown.width === expected.width && shown.height === expected.height &&
        rgba.equals(expected.rgba);
      check(same, `${where}: the canvas at refresh ${number} (${shown.width} x ${shown.height}) differs from ` +
        `intro-record's picture (${expected.width} x ${expected.height})`);
    }
    canvases[variant.look] = await page.evaluate(() => window.intro.canvasCaptures);
    if (variant.study) {
      const seen = await page.evaluate(() => window.intro.studyCaptures);
      for (const expected of readout) {
        const got = seen[expected.refresh];
        if (!check(got, `${where}: the page read no study state at refresh ${expected.refresh}`)) continue;
        for (const [name, value] of Object.entries(expected)) {
          check(JSON.stringify(got[name]) === JSON.stringify(value),
            `${where}: at refresh ${expected.refresh} the study panel reads ${name} = ${JSON.stringify(got[name])}, natively ${JSON.stringify(value)}`);
        }
      }
      check(readout.length >= Captures.filter((n) => n > 128 && n <= records.length - 64).length,
        `only ${readout.length} of the captured refreshes are main-loop frames natively`);
    }
    await page.close();
  }
  // The look: a black refresh (the text faded out) stays black; a picture differs from the sharp one.
  const { sharp, crt } = canvases;
  check(crt[64] && crt[64].max === 0, `the crt look of the black refresh 64 reaches ${crt[64] && crt[64].max}`);
  for (const number of [129, 299]) {
    check(crt[number] && sharp[number] && crt[number].width === sharp[number].width &&
      crt[number].digest !== sharp[number].digest && crt[number].max > 0,
    `the crt look of refresh ${number} is not a picture of its own: ${JSON.stringify([sharp[number], crt[number]])}`);
  }
}

// The page with the study panel open and in the crt look shows the same refreshes.
const FrameVariants = [
  { name: 'sharp', query: '', look: 'sharp' },
  { name: 'study panel open', query: '&study=open', look: 'sharp-study', study: true },
  { name: 'crt look', query: '&look=crt', look: 'crt' },
];

// What the study probe reads natively at the given refreshes, one object each.
function studyReadout(script, refreshes) {
  const out = execFileSync(options.readout, [script, refreshes.join(',')], { encoding: 'utf8' });
  return out.split('\n').filter(Boolean).map((line) => JSON.parse(line));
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

// Shows a picture whose lit columns (axis 'x') or rows ('y') of one parity carry their number:
// green full, red and blue the number's high and low five bits; the other lines black. A lit
// line blended with its black neighbours keeps the ratios of its three values, so its number
// can be read where the picture is stretched smoothly.
function showNumbered([width, height, axis, parity]) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const line = axis === 'x' ? x : y;
      const at = (y * width + x) * 4;
      if ((line & 1) === parity) {
        rgba[at] = 4 + 8 * (line >> 5);
        rgba[at + 1] = 255;
        rgba[at + 2] = 4 + 8 * (line & 31);
      }
      rgba[at + 3] = 255;
    }
  }
  window.intro.show(rgba, width, height);
}

// The numbers of the lit lines of showNumbered's picture along the middle row (axis 'x') or
// column ('y') of the screen, each read at its brightest pixel, with that pixel's place.
function readNumbers(shot, axis) {
  const count = axis === 'x' ? shot.width : shot.height;
  const offset = (i) => (axis === 'x' ? Math.floor(shot.height / 2) * shot.width + i
    : i * shot.width + Math.floor(shot.width / 2)) * 4;
  const green = (i) => shot.rgba[offset(i) + 1];
  const found = [];
  for (let i = 0; i < count;) {
    if (green(i) < 128) {
      ++i;
      continue;
    }
    let peak = i;
    for (; i < count && green(i) >= 128; ++i) if (green(i) > green(peak)) peak = i;
    const o = offset(peak);
    const bits = (value) => Math.round((value * 255 / shot.rgba[o + 1] - 4) / 8);
    found.push({ at: peak, number: bits(shot.rgba[o]) * 32 + bits(shot.rgba[o + 2]) });
  }
  return found;
}

// What the screen shows of the canvas, in device pixels: the page's screenshot, cut to the
// canvas's place.
async function screenPixels(page) {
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

// intro-record's name of a key the buttons type.
function recordKeyName(code) {
  return { 0x20: 'Space', 0x0d: 'Enter', 0x1b: 'Esc' }[code] || String.fromCharCode(code);
}

// How many refreshes intro-record shows for a key script.
function recordRun(work, script) {
  const raw = path.join(work, 'run.bin');
  execFileSync(options.record, ['--keys', script, '--raw', raw], { stdio: ['ignore', 'ignore', 'inherit'] });
  const count = rawRecords(fs.readFileSync(raw)).length;
  fs.rmSync(raw);
  return count;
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
  // The program was asked for before its script, not after it had arrived.
  const started = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('resource')
    .filter((entry) => /\/index\.(js|wasm)$/.test(entry.name)).map((entry) => [entry.name.split('/').pop(), entry.startTime])));
  check(started['index.wasm'] !== undefined && started['index.wasm'] <= started['index.js'],
    `${where}: index.wasm was requested at ${started['index.wasm']} ms, index.js at ${started['index.js']} ms`);
  check(canvas.x >= 0 && canvas.y >= 0 && canvas.right <= layout.innerWidth + 0.5 &&
    canvas.bottom <= layout.innerHeight + 0.5,
  `${where}: the picture (${JSON.stringify(canvas)}) leaves the visible area`);
  const [w, h] = layout.pixels;
  // Within a pixel of 4:3: a CSS pixel where the pixel ratio is whole, as the canvas lies on them.
  const unit = Number.isInteger(viewport.ratio) ? viewport.ratio : 1;
  check(Math.abs(w * 3 - h * 4) <= 4 * unit, `${where}: the picture is ${w} x ${h} device pixels, not 4:3`);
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

  // Each button types its key: the intro takes it, and a few refreshes on the picture is
  // intro-record's for the same key at the same refresh. Quit ends the run as Esc does there.
  const typed = [];
  const script = [];
  for (const [name, code] of Buttons) {
    const button = page.getByRole('button', { name, exact: true });
    if (viewport.touch) await button.tap(); else await button.click();
    typed.push(code);
    const at = await page.waitForFunction((count) => window.intro.keyLog.length >= count &&
      window.intro.keyLog[count - 1][0], typed.length, { timeout: 10000 })
      .then((handle) => handle.jsonValue(), () => null);
    if (!check(at, `${where}: the intro did not take the key of "${name}"`)) break;
    script.push(`${at}:${recordKeyName(code)}`);
    if (code === 0x1b) break;
    await page.waitForFunction((at) => window.intro.refresh >= at, at + 3, { timeout: 10000 });
    await page.evaluate(() => { window.intro.paused = true; });
    await page.waitForTimeout(250);
    const shownAt = await page.evaluate(() => window.intro.refresh);
    const shown = await sourcePixels(page);
    await page.evaluate(() => { window.intro.paused = false; });
    const expected = recordScreenshot(work, script.join(' '), shownAt, 'sharp');
    check(shown.width === expected.width && shown.rgba.equals(expected.rgba),
      `${where}: after "${name}" refresh ${shownAt} differs from intro-record's for "${script.join(' ')}"`);
  }
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  const state = await page.evaluate(() => ({ typed: window.intro.typed, exitCode: window.intro.exitCode,
    refresh: window.intro.refresh }));
  check(JSON.stringify(state.typed) === JSON.stringify(typed),
    `${where}: the buttons typed ${state.typed}, not ${typed}`);
  check(state.exitCode === 0, `${where}: Quit ended the run with ${state.exitCode}`);
  const recorded = recordRun(work, script.join(' '));
  check(recorded === state.refresh, `${where}: the run ended at refresh ${state.refresh}, intro-record's at ${recorded}`);
  check(await page.getByRole('button', { name: /start it again/i }).isVisible(),
    `${where}: no way to start the intro again`);

  // The canvas's pixels are the screen's: it is as large as its own pixel count says.
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const r = canvas.getBoundingClientRect();
    return [r.width * devicePixelRatio - canvas.width, r.height * devicePixelRatio - canvas.height];
  });
  check(Math.abs(size[0]) < 0.5 && Math.abs(size[1]) < 0.5, `${where}: the canvas is stretched by ${size} device pixels`);
  // Every column and row of both modes reaches the screen, in order, each as wide as the others.
  for (const [width, height] of [[720, 400], [320, 200]]) {
    for (const axis of ['x', 'y']) {
      const lines = axis === 'x' ? width : height;
      const what = axis === 'x' ? 'columns' : 'rows';
      const onScreen = await screenPixels(page);
      if ((axis === 'x' ? onScreen.width : onScreen.height) < lines) {
        const dark = await faintestLine(page, width, height, axis);
        check(dark.level >= 48, `${where}: ${width} x ${height} on ${onScreen.width} x ${onScreen.height}: ` +
          `${axis === 'x' ? 'column' : 'row'} ${dark.line} lit alone shows at most ${dark.level}`);
        continue;
      }
      const seen = [];
      for (const parity of [1, 0]) {
        await page.evaluate(showNumbered, [width, height, axis, parity]);
        const shot = await screenPixels(page);
        const heights = stripes(shot, axis);
        const [low, high] = [Math.min(...heights), Math.max(...heights)];
        check(heights.length === lines && high - low <= 1,
          `${where}: ${width} x ${height} on ${shot.width} x ${shot.height}: ${heights.length} of ${lines} ` +
          `${what}, from ${low.toFixed(2)} to ${high.toFixed(2)} pixels`);
        seen.push(...readNumbers(shot, axis));
      }
      seen.sort((a, b) => a.at - b.at);
      const wrong = seen.findIndex((line, i) => line.number !== i);
      check(seen.length === lines && wrong < 0,
        `${where}: ${width} x ${height}: ${seen.length} of ${lines} numbered ${what} read from the screen` +
        (wrong >= 0 ? `, the ${wrong}th is ${seen[wrong].number}` : ''));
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
    const requested = [];
    page.on('request', (request) => requested.push(new URL(request.url()).pathname));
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
      await page.waitForLoadState('load');
      check(!requested.some((name) => name.endsWith('.wasm')), `${where}: the page fetched ${requested.join(', ')}`);
      const buttons = await page.getByRole('button').allInnerTexts();
      check(buttons.length === 0, `${where}: the page shows buttons that cannot work: ${buttons.join(', ')}`);
    }
    if (!test.consoleErrors) for (const error of errors) failures.push(`${where}: ${error}`);
    await close();
  }
}

async function screensTest(browser, base) {
  const work = path.resolve(options.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  for (const viewport of Viewports) await checkViewport(browser, base, work, viewport);
  await failureCases(browser, base);
}

// ---- the study panel and the look, in real time -------------------------------------------

// Refreshes a second over `ms` of the page's time.
function rateOver(page, ms) {
  return page.evaluate(async (ms) => {
    const start = [window.intro.refresh, performance.now()];
    await new Promise((resolve) => setTimeout(resolve, ms));
    return (window.intro.refresh - start[0]) * 1000 / (performance.now() - start[1]);
  }, ms);
}

async function sourcePixels(page) {
  const shown = await page.evaluate(() => {
    const data = window.intro.sourcePixels();
    let binary = '';
    for (let i = 0; i < data.rgba.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.rgba.subarray(i, i + 0x8000));
    return { width: data.width, height: data.height, rgba: btoa(binary) };
  });
  return { ...shown, rgba: Buffer.from(shown.rgba, 'base64') };
}

// intro-record's screenshot of refresh `at` for the keys the page took, decoded.
function recordScreenshot(work, script, at, look) {
  const file = path.join(work, `record-${look}-${at}.png`);
  // A chosen look makes the screenshot a picture of the screen; without one it is the exact one.
  execFileSync(options.record, ['--keys', script, '--refreshes', String(at),
    ...(look === 'crt' ? ['--look', 'crt'] : []), '--screenshot', `${at}:${file}`],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  return decodePng(fs.readFileSync(file));
}

// The largest difference of any channel, and how many values differ.
function compareRgba(a, b) {
  let most = 0, differing = 0;
  for (let i = 0; i < a.length; ++i) {
    const d = Math.abs(a[i] - b[i]);
    if (d > 0) ++differing;
    most = Math.max(most, d);
  }
  return { most, differing };
}

async function downloadScreenshot(page, work) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }),
    page.getByRole('button', { name: 'Screenshot' }).click()]);
  const file = path.join(work, download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), png: decodePng(fs.readFileSync(file)) };
}

const waitForRefresh = (page, at) => page.waitForFunction((at) => !window.intro.replaying &&
  window.intro.refresh === at && window.intro.drawn === at, at, { timeout: 60000 });

async function studyClock(browser, base, work) {
  const { page, errors, close } = await newPage(browser, Viewports[1]);
  await page.goto(base + '/index.html?study=open');
  const intro = () => page.evaluate(() => ({ refresh: window.intro.refresh, drawn: window.intro.drawn,
    latest: window.intro.latest, script: window.intro.keyScript(), study: window.intro.study }));
  await page.waitForFunction(() => window.intro.refresh >= 150, null, { timeout: 30000 });
  for (const key of ['+', '2', 'Enter']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(150);
  }

  // Paused, the refresh stays; each step shows exactly one more.
  await page.getByRole('button', { name: 'Pause' }).click();
  await page.waitForTimeout(300);
  const paused = (await intro()).refresh;
  await page.waitForTimeout(700);
  check((await intro()).refresh === paused, `paused at refresh ${paused}, the page went on to ${(await intro()).refresh}`);
  for (let i = 1; i <= 3; ++i) {
    await page.getByRole('button', { name: 'Step' }).click();
    await page.waitForFunction((at) => window.intro.refresh >= at, paused + i, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(200);
    const state = await intro();
    check(state.refresh === paused + i && state.drawn === paused + i,
      `step ${i} from refresh ${paused} shows refresh ${state.refresh} (drawn ${state.drawn})`);
  }

  // Slow motion shows each refresh longer; the load of the machine may only slow it further.
  for (const [label, divisor] of [['1/4 speed', 4], ['1/8 speed', 8], ['full speed', 1]]) {
    await page.getByLabel('Speed').selectOption({ label });
    if (divisor === 4) await page.getByRole('button', { name: 'Resume' }).click();
    await page.waitForTimeout(200);
    const rate = await rateOver(page, divisor === 1 ? 1000 : 2000);
    const full = 70 / divisor;
    check(rate >= full / 2 && rate <= full * 1.05, `at ${label} speed the page shows ${rate.toFixed(1)} refreshes a second, not ${full}`);
  }

  // Back on the timeline: refresh R as intro-record shows it for the keys taken so far, and the
  // views show the state the probe reads natively; the run then goes on from there.
  await page.getByRole('button', { name: 'Pause' }).click();
  await page.waitForTimeout(300);
  const before = await intro();
  const [firstKey] = before.script.split(' ').map((token) => Number(token.split(':')[0]));
  check(before.script.split(' ').length === 3, `the page took the keys "${before.script}"`);
  for (const at of [firstKey + 5, firstKey - 7, before.latest - 1]) {
    // As a drag ends: the slider's value, then its change.
    await page.locator('#timeline').evaluate((slider, at) => {
      slider.value = String(at);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    }, at);
    await waitForRefresh(page, at);
    const shown = await sourcePixels(page);
    const expected = recordScreenshot(work, before.script, at, 'sharp');
    check(shown.width === expected.width && shown.rgba.equals(expected.rgba),
      `back at refresh ${at} the picture differs from intro-record's for "${before.script}"`);
    await page.waitForFunction((at) => window.intro.study && window.intro.study.refresh === at, at, { timeout: 5000 }).catch(() => {});
    const state = await intro();
    const [native] = studyReadout(before.script, [at]);
    for (const name of ['depths', 'palette', 'originX', 'holdTimer', 'startIndex', 'speed', 'detailLevel',
      'swingTimer', 'transitionCounter', 'patternIndex', 'shownEntry', 'text']) {
      check(state.study && JSON.stringify(state.study[name]) === JSON.stringify(native[name]),
        `back at refresh ${at} the panel shows ${name} = ${JSON.stringify(state.study && state.study[name])}, natively ${JSON.stringify(native[name])}`);
    }
    const texts = await page.evaluate(() => ['scroll-text', 'panel-text', 'swing-text', 'depth-text']
      .map((id) => document.getElementById(id).textContent));
    check(texts[0].includes(`speed ${native.speed}, startIndex ${native.startIndex}, at the left edge “${String.fromCharCode(native.leftCharacter)}”; detail level ${native.detailLevel + 1}`),
      `back at refresh ${at} the scroller's view says "${texts[0]}"`);
    const panelSays = native.transitionCounter === 0 ? `${native.holdTimer} frames left`
      : `step ${native.patternSteps - native.transitionCounter} of ${native.patternSteps}`;
    check(texts[1].includes(panelSays) && (native.shownEntry === 255 || texts[1].includes(`Entry ${native.shownEntry}: “${native.text}”`)),
      `back at refresh ${at} the panel's view says "${texts[1]}"`);
    check(texts[3] === `depths ${native.depths.join(' ')}`, `back at refresh ${at} the depth view says "${texts[3]}"`);
    check(state.latest === before.latest && state.script === before.script,
      `going back to ${at} changed the run so far: ${state.latest} "${state.script}"`);
  }
  // A drag with the pointer lands on some refresh, and the run resumes from it as it went.
  const box = await page.locator('#timeline').boundingBox();
  await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => !window.intro.replaying, null, { timeout: 60000 });
  const dragged = await intro();
  check(dragged.refresh < before.latest - 1 && dragged.refresh > firstKey,
    `dragging to 60 % of the timeline shows refresh ${dragged.refresh} of ${before.latest}`);
  const draggedShot = recordScreenshot(work, before.script, dragged.refresh, 'sharp');
  check((await sourcePixels(page)).rgba.equals(draggedShot.rgba), `after the drag refresh ${dragged.refresh} differs from intro-record's`);

  // Screenshots of the shown refresh: the exact picture, and the crt look at 1280 x 960.
  const sharpShot = await downloadScreenshot(page, work);
  check(sharpShot.name === `intro-refresh-${dragged.refresh}.png`, `the screenshot is named ${sharpShot.name}`);
  check(sharpShot.png.width === 320 && sharpShot.png.rgba.equals(draggedShot.rgba),
    `the sharp screenshot (${sharpShot.png.width} x ${sharpShot.png.height}) is not intro-record's picture`);
  await page.getByRole('button', { name: 'CRT look' }).click();
  const crtShot = await downloadScreenshot(page, work);
  const crtRecord = recordScreenshot(work, before.script, dragged.refresh, 'crt');
  const crtDiff = crtShot.png.width === crtRecord.width && crtShot.png.height === crtRecord.height
    ? compareRgba(crtShot.png.rgba, crtRecord.rgba) : null;
  // One implementation in the page and the recorder: the same bytes.
  check(crtDiff && crtDiff.most === 0, `the crt screenshot (${crtShot.png.width} x ${crtShot.png.height}) differs from ` +
    `intro-record --look crt: ${JSON.stringify(crtDiff)}`);

  // Resumed, the run goes on from there with the keys as they were typed, then with new ones.
  await page.getByRole('button', { name: 'Resume' }).click();
  await page.waitForFunction((at) => window.intro.refresh >= at, before.latest + 20, { timeout: 30000 });
  let state = await intro();
  check(state.script === before.script, `after going back the run took the keys "${state.script}"`);
  await page.keyboard.press('-');
  await page.waitForFunction(() => window.intro.keyLog.length === 4, null, { timeout: 5000 }).catch(() => {});
  state = await intro();
  check(state.script.startsWith(before.script + ' ') && state.script.endsWith(':-'),
    `after a new key the run's keys are "${state.script}"`);

  // After the end of the run the timeline still goes back, and the run starts again from there.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  const ended = await intro();
  const back = ended.latest - 100;
  await page.locator('#timeline').evaluate((slider, at) => {
    slider.value = String(at);
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  }, back);
  await page.waitForFunction((at) => !window.intro.replaying && window.intro.refresh >= at, back, { timeout: 60000 });
  check(await page.evaluate(() => window.intro.running && !window.intro.ended) &&
    !(await page.locator('#ended').isVisible()), `gone back to ${back} after the end, the page still says it has ended`);
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  const again = await intro();
  check(again.latest === ended.latest && again.script === ended.script,
    `replayed from ${back}, the run ended at ${again.latest} with "${again.script}", not at ${ended.latest} with "${ended.script}"`);
  for (const error of errors) failures.push(`study: ${error}`);
  await close();
}

async function studyLook(browser, base) {
  const { page, errors, close } = await newPage(browser, Viewports[1]);
  await page.goto(base + '/index.html');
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
    await page.reload();
    await page.waitForFunction(() => window.intro.refresh >= 1, null, { timeout: 30000 });
    check((await look())[0] === expected, `after a reload the look is ${(await look())[0]}, not ${expected}`);
    check((await page.evaluate(() => document.getElementById('study').hidden)), 'the study panel opened by itself');
    if (expected === 'crt') await page.getByRole('button', { name: 'CRT look' }).click();
  }
  await page.goto(base + '/index.html?look=crt');
  await page.waitForFunction(() => window.intro.refresh >= 1, null, { timeout: 30000 });
  check((await look())[0] === 'crt', 'look=crt in the address does not choose the crt look');
  for (const error of errors) failures.push(`look: ${error}`);
  await close();

  // Without storage the page still runs and toggles.
  const blocked = await newPage(browser, Viewports[1]);
  await blocked.page.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
  });
  await blocked.page.goto(base + '/index.html');
  await blocked.page.waitForFunction(() => window.intro.refresh >= 140, null, { timeout: 30000 });
  await blocked.page.getByRole('button', { name: 'CRT look' }).click();
  await blocked.page.getByRole('button', { name: 'Study' }).click();
  await blocked.page.waitForTimeout(300);
  check(await blocked.page.evaluate(() => window.intro.look === 'crt' && window.intro.running),
    'without storage the look does not switch');
  for (const error of blocked.errors) failures.push(`look without storage: ${error}`);
  await blocked.close();
}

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
async function lookByWorkers(page, where, work, record, expected = 0) {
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
    const recorded = recordScreenshot(work, await page.evaluate(() => window.intro.keyScript()), at, 'crt');
    check(recorded.rgba.equals(workers.rgba), `${where}: at refresh ${at} the workers' picture differs from intro-record --look crt`);
  }
  return at;
}

async function studyLookWorkers(browser, base, work) {
  for (const test of WorkerCases) {
    const { page, errors, close } = await newPage(browser, test.viewport);
    await page.goto(base + '/index.html?look=crt&study=open');
    await page.waitForFunction(() => window.intro.refresh >= 200 && window.intro.lookWorkers >= 2 &&
      window.intro.lookBy === 'workers', null, { timeout: 30000 }).catch(() => {});
    const where = `crt by workers, ${test.name}`;
    await page.locator('#pause').evaluate((button) => button.click());
    // The refresh already due is still shown.
    await page.waitForTimeout(300);
    const paused = await lookByWorkers(page, `${where}, paused`, work, test.record);
    const step = () => page.locator('#step').evaluate((button) => button.click());
    await step();
    if (paused) await lookByWorkers(page, `${where}, a step on`, work, test.record, paused + 1);
    // Back to the text mode (whose new size the program draws itself), then a step on.
    await page.evaluate(() => window.intro.goTo(30));
    await waitForRefresh(page, 30);
    await step();
    await lookByWorkers(page, `${where}, gone back to refresh 30 and a step on`, work, test.record, 31);
    if (test.resize) {
      await page.setViewportSize(test.resize);
      await page.waitForFunction(() => window.intro.lookBy === 'page', null, { timeout: 10000 }).catch(() => {});
      await step();
      await lookByWorkers(page, `${where}, resized to ${test.resize.width} x ${test.resize.height}`, work, false, 32);
    }
    for (const error of errors) failures.push(`${where}: ${error}`);
    await close();
  }

  // Where the workers cannot start, or fail as they start, the page draws the look itself.
  for (const [folder, what] of [['noworker', 'crt-look.js'], ['nolookwasm', 'crt-look.wasm']]) {
    const { page, errors, close } = await newPage(browser, Viewports[1]);
    await page.goto(`${base}/${folder}/index.html?look=crt`);
    await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
    const before = await page.evaluate(() => window.intro.lookPictures);
    const rate = await rateOver(page, 1000);
    const state = await page.evaluate(() => ({ by: window.intro.lookBy, workers: window.intro.lookWorkers,
      pictures: window.intro.lookPictures }));
    check(state.by === 'page' && state.workers === 0 && state.pictures > before + 10 && rate >= 35,
      `without ${what} the page shows ${JSON.stringify(state)} at ${rate.toFixed(1)} refreshes a second`);
    for (const error of errors.filter((text) => !/Failed to load resource|404/.test(text))) {
      failures.push(`crt without ${what}: ${error}`);
    }
    await close();
  }
}

// The panel open on every screen: it fits, nothing is wider than the screen, and on phones it
// starts closed.
async function studyScreens(browser, base, work) {
  for (const viewport of Viewports) {
    const { page, errors, close } = await newPage(browser, viewport);
    const where = viewport.name;
    await page.goto(base + '/index.html');
    await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
    check(await page.evaluate(() => document.getElementById('study').hidden), `${where}: the study panel starts open`);
    const toggle = page.getByRole('button', { name: 'Study' });
    if (viewport.touch) await toggle.tap(); else await toggle.click();
    await page.waitForTimeout(400);
    const layout = await page.evaluate(() => {
      const r = (id) => document.getElementById(id).getBoundingClientRect();
      return { canvas: r('canvas'), study: r('study'), innerWidth, innerHeight,
        scroll: document.documentElement.scrollWidth };
    });
    check(layout.scroll <= layout.innerWidth, `${where}: with the study panel the page is ${layout.scroll} px wide`);
    check(layout.study.width > 0 && layout.study.right <= layout.innerWidth + 0.5,
      `${where}: the study panel lies at ${JSON.stringify(layout.study)}`);
    check(layout.canvas.x >= 0 && layout.canvas.right <= layout.innerWidth + 0.5 && layout.canvas.width > 100,
      `${where}: with the study panel the picture lies at ${JSON.stringify(layout.canvas)}`);
    await page.screenshot({ path: path.join(work, `study-${where}.png`) });
    for (const error of errors) failures.push(`${where}: ${error}`);
    await close();
  }
}

async function studyTest(browser, base) {
  const work = path.resolve(options.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  await studyClock(browser, base, work);
  await studyLook(browser, base);
  await studyLookWorkers(browser, base, work);
  await studyScreens(browser, base, work);
}

// ---- intro packs ---------------------------------------------------------------------------

// The packs the tests open, and what the native programs make of them.
// own: a font, a logo, colours and texts of its own.
const Own = { file: 'own.intropack', title: 'SMALL PACK', author: 'A TESTER' };
const Builtin = { file: 'builtin.intropack', title: 'HORIZON', author: 'VYX' };
const Markup = { file: 'markup.intropack', title: '<img src=x onerror=alert(1)>', author: '<b>bold</b> & <i>co</i>' };

function packFile(name) {
  return path.join(path.resolve(options.work), 'packs', name);
}

// The native reader's answer to a pack: its fault, or "accepted".
function nativeReading(name) {
  return execFileSync(options.fixture, ['read', packFile(name)], { encoding: 'utf8' }).trim();
}

// A native run of the key script, with the pack if one is named: its exit code and each
// refresh's digest.
const nativeRuns = new Map();
function nativeRun(script, pack = null) {
  const key = `${pack} ${script}`;
  if (!nativeRuns.has(key)) {
    const out = execFileSync(options.readout, [...(pack ? ['--pack', packFile(pack)] : []), '--digests', script, ''],
      { encoding: 'utf8', maxBuffer: 64 << 20 });
    nativeRuns.set(key, JSON.parse(out.trim().split('\n').pop()));
  }
  return nativeRuns.get(key);
}

function packReadout(pack, script, refreshes) {
  const out = execFileSync(options.readout, ['--pack', packFile(pack), script, refreshes.join(',')], { encoding: 'utf8' });
  return out.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The page's run of the virtual clock, refresh by refresh the native one.
async function checkSameRun(page, where, native) {
  const run = await page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests }));
  check(run.exitCode === native.exitCode, `${where}: exit code ${run.exitCode} in the page, ${native.exitCode} natively`);
  check(run.digests.length === native.digests.length,
    `${where}: ${run.digests.length} refreshes in the page, ${native.digests.length} natively`);
  const differing = native.digests.findIndex((value, i) => run.digests[i] !== value);
  check(differing < 0, `${where}: refresh ${differing + 1} differs from the native run`);
}

function checkStudy(where, got, expected) {
  if (!check(got, `${where}: the page read no study state at refresh ${expected.refresh}`)) return;
  for (const [name, value] of Object.entries(expected)) {
    check(JSON.stringify(got[name]) === JSON.stringify(value),
      `${where}: at refresh ${expected.refresh} the study panel reads ${name} = ${JSON.stringify(got[name])}, natively ${JSON.stringify(value)}`);
  }
}

// What the page says of the pack it plays, and how many elements it has.
const packShown = (page) => page.evaluate(() => {
  const $ = (id) => document.getElementById(id);
  return {
    name: $('intro-name').textContent, nameElements: $('intro-name').children.length,
    about: !$('pack-about').hidden, by: $('pack-by').textContent,
    line: $('pack-fault').hidden ? '' : $('pack-fault').innerText, title: document.title,
    pack: window.intro.pack, read: window.intro.packsRead, runs: window.intro.runs,
    elements: document.getElementsByTagName('*').length, images: document.images.length,
  };
});

function checkPlays(where, shown, pack) {
  check(shown.name === pack.title && shown.nameElements === 0 && shown.about &&
    shown.by === `An intro pack by ${pack.author}.` && shown.title === `${pack.title} · VGA intro` && shown.line === '',
  `${where}: the page shows ${JSON.stringify({ ...shown, pack: undefined })} for the pack "${pack.title}"`);
}

function checkBuiltin(where, shown, line = '') {
  check(shown.name === 'VGA intro' && !shown.about && shown.title === 'VGA intro' && shown.pack === null,
    `${where}: the page shows ${JSON.stringify({ ...shown, pack: undefined })}, not the built-in intro`);
  const says = typeof line === 'string' ? shown.line === line : line.test(shown.line);
  check(says && !shown.line.includes('\n'), `${where}: the page says "${shown.line}", not "${line}"`);
}

// Drops a file on the picture as a browser does: false if the page left it to the browser.
function dropFile(page, name, bytes) {
  return page.evaluate(([name, data]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    const canvas = document.getElementById('canvas');
    const cancelled = (type) => !canvas.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    cancelled('dragenter');
    // The page takes the drop where it cancels both of these.
    const over = cancelled('dragover');
    const drop = cancelled('drop');
    return over && drop;
  }, [name, Buffer.from(bytes).toString('base64')]);
}

// The page with the pack in its address plays the native run of the same pack, and shows its
// title; the built-in content packed plays the built-in intro. The way back to the built-in
// intro leaves the address without the pack.
const AddressCases = [
  { name: 'own pack, relative address', pack: () => 'packs/own.intropack', plays: Own, study: true },
  { name: 'built-in packed, full address', pack: (base) => `${base}/packs/builtin.intropack`, plays: Builtin },
];

async function packAddress(browser, base) {
  check(JSON.stringify(nativeRun(KeyScript, Builtin.file)) === JSON.stringify(nativeRun(KeyScript)),
    'natively the built-in content packed plays other refreshes than no pack');
  const studyAt = [200, 262, 331];
  for (const test of AddressCases) {
    const where = `pack= ${test.name}`;
    const query = `?clock=virtual&keys=${encodeURIComponent(KeyScript)}&pack=${encodeURIComponent(test.pack(base))}` +
      (test.study ? `&study=open&capture=${studyAt.join(',')}` : '');
    const page = await openPage(browser, base + '/index.html' + query);
    await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
    await checkSameRun(page, where, nativeRun(KeyScript, test.plays.file));
    checkPlays(where, await packShown(page), test.plays);
    if (test.study) {
      const seen = await page.evaluate(() => window.intro.studyCaptures);
      for (const expected of packReadout(test.plays.file, KeyScript, studyAt)) checkStudy(where, seen[expected.refresh], expected);
    }
    await page.getByRole('button', { name: 'Built-in intro' }).click();
    await page.waitForFunction(() => window.intro.runs === 2 && window.intro.ended, null, { timeout: 120000 });
    await checkSameRun(page, `${where}, then the built-in intro`, nativeRun(KeyScript));
    checkBuiltin(`${where}, then the built-in intro`, await packShown(page));
    check(!new URL(page.url()).searchParams.has('pack') && new URL(page.url()).searchParams.get('keys') === KeyScript,
      `${where}: back at the built-in intro the address is ${page.url()}`);
    await page.close();
  }
}

// Packs the page does not play from its address: each says why in one line, the built-in intro
// plays, and a pack of another site is not even asked for.
async function packAddressRefused(browser, base, other) {
  const own = fs.readFileSync(packFile(Own.file));
  const badChecksum = Buffer.from(own);
  badChecksum[12] ^= 0xff;
  fs.writeFileSync(packFile('bad-checksum.intropack'), badChecksum);
  fs.writeFileSync(packFile('large.intropack'), Buffer.concat([own, Buffer.alloc(1 << 20)]));
  const port = new URL(base).port;
  const foreign = /^The pack \S+ is not on this page's own site, so it was not loaded; the built-in intro plays\.$/;
  const cases = [
    { name: 'bad checksum', pack: 'packs/bad-checksum.intropack',
      says: `The pack bad-checksum.intropack cannot be played: ${nativeReading('bad-checksum.intropack')}; the built-in intro plays.` },
    { name: 'missing', pack: 'packs/missing.intropack', says: /^The pack missing\.intropack could not be loaded \(404 Not Found\); the built-in intro plays\.$/ },
    { name: 'larger than a pack may be', pack: '/packs/large.intropack',
      says: 'The pack large.intropack cannot be played: it is more than 1,048,576 bytes; a pack has at most 1,048,576; the built-in intro plays.' },
    { name: 'another port', pack: `${other}/packs/own.intropack`, says: foreign },
    { name: 'another host', pack: `http://localhost:${port}/packs/own.intropack`, says: foreign },
    { name: 'another host, scheme-relative', pack: `//localhost:${port}/packs/own.intropack`, says: foreign },
    { name: 'data: address', pack: `data:application/octet-stream;base64,${own.subarray(0, 64).toString('base64')}`, says: foreign },
  ];
  for (const test of cases) {
    const where = `pack= ${test.name}`;
    const { page, errors, close } = await newPage(browser, Viewports[1]);
    const requested = [];
    page.on('request', (request) => requested.push(request.url()));
    await page.goto(`${base}/index.html?pack=${encodeURIComponent(test.pack)}`);
    await page.waitForFunction(() => window.intro.refresh >= 10, null, { timeout: 30000 });
    checkBuiltin(where, await packShown(page), test.says);
    if (test.says === foreign) {
      const asked = requested.filter((url) => url.startsWith('data:') || new URL(url).pathname.endsWith('own.intropack'));
      check(asked.length === 0, `${where}: the page asked for ${asked.join(', ')}`);
    }
    for (const error of errors.filter((text) => !/Failed to load resource|404/.test(text))) failures.push(`${where}: ${error}`);
    await close();
  }
}

// A dropped file plays as from the address, and starting again plays it again; the file button
// opens one on a phone, in the middle of a run.
async function packFiles(browser, base) {
  const where = 'a dropped pack';
  const page = await openPage(browser, `${base}/index.html?clock=virtual&keys=${encodeURIComponent(KeyScript)}`);
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
  check(await dropFile(page, Own.file, fs.readFileSync(packFile(Own.file))), `${where}: the browser took the drop`);
  await page.waitForFunction(() => window.intro.runs === 2 && window.intro.ended, null, { timeout: 120000 });
  await checkSameRun(page, where, nativeRun(KeyScript, Own.file));
  checkPlays(where, await packShown(page), Own);
  await page.getByRole('button', { name: /start it again/i }).click();
  await page.waitForFunction(() => window.intro.runs === 3 && window.intro.ended, null, { timeout: 120000 });
  await checkSameRun(page, `${where}, started again`, nativeRun(KeyScript, Own.file));
  checkPlays(`${where}, started again`, await packShown(page), Own);
  await page.close();

  const phone = await newPage(browser, Viewports[2]);
  const at = 'a pack opened on a phone';
  await phone.page.goto(base + '/index.html');
  await phone.page.waitForFunction(() => window.intro.refresh >= 150, null, { timeout: 30000 });
  const button = phone.page.getByRole('button', { name: 'Open pack…' });
  const [chooser] = await Promise.all([phone.page.waitForEvent('filechooser', { timeout: 10000 }), button.tap()]);
  await chooser.setFiles(packFile(Own.file));
  const switched = await phone.page.waitForFunction(() => window.intro.runs === 2 && window.intro.pack !== null &&
    window.intro.refresh, null, { timeout: 10000 }).then((handle) => handle.jsonValue(), () => null);
  check(switched !== null && switched < 100, `${at}: the intro did not start again with it (${switched})`);
  checkPlays(at, await packShown(phone.page), Own);
  // Paused in the main loop, the page's state is the native one of the pack at that refresh.
  await phone.page.waitForFunction(() => window.intro.refresh >= 300, null, { timeout: 30000 });
  await phone.page.evaluate(() => { window.intro.paused = true; });
  await phone.page.waitForTimeout(250);
  const state = await phone.page.evaluate(() => window.intro.readStudy());
  if (check(state, `${at}: no study state`)) checkStudy(at, state, packReadout(Own.file, '', [state.refresh])[0]);
  for (const error of phone.errors) failures.push(`${at}: ${error}`);
  await phone.close();
}

// Hostile files dropped on the page while a pack plays: each shows one line with the native
// reader's fault (or, too large, the page's own), the built-in intro plays, and nothing of the
// file reaches the page as markup. A valid pack with markup in its texts shows them as text.
const HostileCases = [
  { name: 'bad checksum', bytes: (own) => { const b = Buffer.from(own); b[12] ^= 0xff; return b; } },
  { name: 'truncated', bytes: (own) => own.subarray(0, 100) },
  { name: 'markup in a section tag', bytes: (own) => { const b = Buffer.from(own); b.write('<img', 16, 'latin1'); return b; } },
  { name: 'a web page', bytes: () => Buffer.from('<!doctype html><img src=x onerror=alert(1)><script>alert(2)</script>') },
  { name: 'empty', bytes: () => Buffer.alloc(0) },
  { name: 'larger than a pack may be', bytes: () => Buffer.alloc((1 << 20) + 1),
    says: 'The pack larger.intropack cannot be played: it is 1,048,577 bytes; a pack has at most 1,048,576; the built-in intro plays.' },
];

async function packHostile(browser, base) {
  const { page, errors, close } = await newPage(browser, Viewports[1]);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
  await page.goto(base + '/index.html');
  await page.waitForFunction(() => window.intro.refresh >= 10, null, { timeout: 30000 });
  const start = await packShown(page);
  const own = fs.readFileSync(packFile(Own.file));
  let runs = start.runs;
  const dropped = async (name, bytes, done) => {
    check(await dropFile(page, name, bytes), `${name}: the browser took the drop`);
    ++runs;
    await page.waitForFunction(([runs, done]) => window.intro.runs === runs && window.intro.refresh > 0 &&
      (done === null || window.intro.packsRead === done), [runs, done], { timeout: 20000 });
    return packShown(page);
  };
  let read = start.read;
  for (const test of HostileCases) {
    const where = `dropped: ${test.name}`;
    checkPlays(`${where}, before`, await dropped(Own.file, own, ++read), Own);
    const name = test.says ? 'larger.intropack' : `${test.name.replaceAll(' ', '-')}.intropack`;
    const bytes = test.bytes(own);
    let says = test.says;
    if (!says) {
      fs.writeFileSync(packFile(name), bytes);
      says = `The pack ${name} cannot be played: ${nativeReading(name)}; the built-in intro plays.`;
    }
    const shown = await dropped(name, bytes, test.says ? read : ++read);
    checkBuiltin(where, shown, says);
    check(shown.elements === start.elements && shown.images === start.images,
      `${where}: the page has ${shown.elements} elements and ${shown.images} images, at first ${start.elements} and ${start.images}`);
  }
  const where = 'dropped: markup in the title and author';
  const shown = await dropped(Markup.file, fs.readFileSync(packFile(Markup.file)), ++read);
  checkPlays(where, shown, Markup);
  await page.waitForTimeout(300);
  check(shown.elements === start.elements && shown.images === start.images && dialogs.length === 0,
    `${where}: the page has ${shown.elements} elements, ${shown.images} images (at first ${start.elements} and ${start.images}) and showed the dialogs ${JSON.stringify(dialogs)}`);
  for (const error of errors) failures.push(`hostile packs: ${error}`);
  await close();
}

async function packTest(browser, base) {
  const work = path.resolve(options.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(path.join(work, 'packs'), { recursive: true });
  execFileSync(options.fixture, ['write', path.join(work, 'packs')]);
  // Another origin with the same files.
  const other = await serve(path.resolve(options.site), path.join(work, 'packs'));
  try {
    await packAddress(browser, base);
    await packAddressRefused(browser, base, `http://127.0.0.1:${other.address().port}`);
    await packFiles(browser, base);
    await packHostile(browser, base);
  } finally {
    other.close();
  }
}

// ---- figures for docs/performance.md (not a test) -------------------------------------------
// node web_test.mjs measure --site DIR --modules DIR

async function measure(browser, base) {
  // The pace in each look: refreshes a second, and pictures drawn a second (late retraces are
  // not drawn).
  const cases = [
    { name: 'crt, canvas 1280 x 960', viewport: { width: 1654, height: 1130, ratio: 1 }, look: 'crt' },
    { name: 'sharp, canvas 1280 x 960', viewport: { width: 1654, height: 1130, ratio: 1 }, look: 'sharp' },
    { name: 'crt, phone 390 x 844 at 3x', viewport: { width: 390, height: 844, ratio: 3, touch: true }, look: 'crt' },
  ];
  for (const test of cases) {
    const { page, close } = await newPage(browser, test.viewport);
    await page.goto(`${base}/index.html?look=${test.look}`);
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
  const { page, close } = await newPage(browser, Viewports[1]);
  await page.goto(`${base}/index.html?study=open`);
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
}

// ---- main ----------------------------------------------------------------------------------

const site = path.resolve(options.site);
const server = await serve(site, mode === 'pack' ? path.join(path.resolve(options.work), 'packs') : null);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launch();
try {
  if (mode === 'page') await pageTest(browser, base);
  else if (mode === 'frames') await framesTest(browser, base);
  else if (mode === 'screens') await screensTest(browser, base);
  else if (mode === 'study') await studyTest(browser, base);
  else if (mode === 'pack') await packTest(browser, base);
  else if (mode === 'measure') await measure(browser, base);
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
