// The page at common viewports (desktop, phone): its layout, full screen, the touch buttons and
// the keys they type, and every pixel of both modes on the screen; screenshots go to the work
// folder.
import path from 'node:path';
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { recordKeyName, recordRun, recordScreenshot, work } from './support/native.mjs';
import { goTo, newPage, pageAddress, screenPixels, sourcePixels, Viewports } from './support/page.mjs';

// The touch buttons and the key each one types.
const Buttons = [
  ['Scroll speed down (-)', 0x2d], ['Scroll speed up (+)', 0x2b], ['Move on', 0x20], ['Next message', 0x0d],
  ['Detail 1', 0x31], ['Detail 2', 0x32], ['Detail 3', 0x33], ['Detail 4', 0x34], ['Quit', 0x1b],
];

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
      const shown = window.intro.canvasPixels();
      let level = 0;
      for (let i = 0; i < (axis === 'x' ? shown.width : shown.height); ++i) {
        const at = axis === 'x' ? (shown.height >> 1) * shown.width + i : i * shown.width + (shown.width >> 1);
        level = Math.max(level, shown.rgba[at * 4 + 1]);
      }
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

for (const viewport of Viewports) {
  test(`the page on a ${viewport.name} screen`, async ({ browser, base }) => {
    const { page, errors, close } = await newPage(browser, viewport);
    const where = viewport.name;
    await goTo(page, pageAddress(base));
    await page.waitForFunction(() => window.intro.refresh >= 200, null, { timeout: 30000 });
    await page.screenshot({ path: path.join(work(), `${where}.png`) });

    const layout = await page.evaluate(() => {
      const box = (id, element = document.getElementById(id)) => {
        const r = element.getBoundingClientRect();
        return { x: r.x, y: r.y, right: r.right, bottom: r.bottom };
      };
      const canvas = document.getElementById('canvas'), side = document.getElementById('side');
      return {
        canvas: box('canvas'), keys: box('keys'), pixels: [canvas.width, canvas.height],
        buttons: [...document.querySelectorAll('#controls button')].map((b) => ({ name: b.textContent, ...box(b.id || 'x', b) })),
        controls: box('controls'), innerWidth, innerHeight,
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        side: [side.scrollHeight, side.clientHeight],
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
    // Within one step of 4:3, as the canvas's size is a whole number of them; and placed on one.
    check(Math.abs(w * 3 - h * 4) <= 4 * viewport.step, `${where}: the picture is ${w} x ${h} device pixels, not 4:3`);
    const place = [canvas.x * viewport.ratio, canvas.y * viewport.ratio];
    check(place.every((at) => Math.abs(at - Math.round(at)) < 1e-3),
      `${where}: the canvas lies at (${place}), between device pixels`);
    // No line is kept empty under the buttons.
    if (viewport.desktop) {
      check(layout.innerHeight - layout.controls.bottom <= 8.5,
        `${where}: the buttons end at y = ${layout.controls.bottom} of ${layout.innerHeight}`);
    }
    // Held sideways: the picture at the screen's full height, every button beside it and on the
    // screen, and the key table whole, with nothing to scroll.
    if (viewport.sideways) {
      check(Math.abs(canvas.bottom - canvas.y - layout.innerHeight) < 0.5,
        `${where}: the picture is ${canvas.bottom - canvas.y} of ${layout.innerHeight} px high`);
      const astray = layout.buttons.filter((b) => b.x < canvas.right || b.right > layout.innerWidth ||
        b.bottom > layout.innerHeight);
      check(astray.length === 0, `${where}: buttons over the picture or off the screen: ${astray.map((b) => b.name)}`);
      check(layout.scroll[1] <= layout.innerHeight && layout.side[0] <= layout.side[1],
        `${where}: the page is ${layout.scroll[1]} px high, the key table's column ${layout.side[0]} of ${layout.side[1]}`);
    }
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
      // The strip's copies of the buttons go when the page hears of it, a frame or more later.
      await page.locator('#strip').waitFor({ state: 'hidden', timeout: 5000 });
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
      const expected = recordScreenshot(script.join(' '), shownAt, 'sharp');
      check(shown.width === expected.width && shown.rgba.equals(expected.rgba),
        `${where}: after "${name}" refresh ${shownAt} differs from intro-record's for "${script.join(' ')}"`);
    }
    await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
    const state = await page.evaluate(() => ({ typed: window.intro.typed, exitCode: window.intro.exitCode,
      refresh: window.intro.refresh }));
    check(JSON.stringify(state.typed) === JSON.stringify(typed),
      `${where}: the buttons typed ${state.typed}, not ${typed}`);
    check(state.exitCode === 0, `${where}: Quit ended the run with ${state.exitCode}`);
    const recorded = recordRun(script.join(' '));
    check(recorded === state.refresh, `${where}: the run ended at refresh ${state.refresh}, intro-record's at ${recorded}`);
    check(await page.getByRole('button', { name: /start it again/i }).isVisible(),
      `${where}: no way to start the intro again`);
    // The end line stands over the picture: the test pictures below are read without it.
    await page.evaluate(() => { document.getElementById('ended').hidden = true; });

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
    checkErrors(where, errors);
    await close();
  });
}
