// The page as a visitor sees it: the keys a key event types, the picture after the fade-in,
// keys, the end of the run and starting it again; full screen's controls on a phone; the run
// held for a visitor who asks for less motion; the source line's files.
import { check, checkErrors, decodePng } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { recordScreenshot } from './support/native.mjs';
import { goTo, newPage, pageAddress, sourcePixels, Tall, Viewports } from './support/page.mjs';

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

test('each key event types the PC keyboard\'s code, and the browser\'s keys none', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Tall);
  await goTo(page, pageAddress(base));
  const codes = await page.evaluate((cases) => cases.map(([event]) => window.intro.keyCode(event)), KeyCases);
  KeyCases.forEach(([event, expected], i) =>
    check(codes[i] === expected, `key ${JSON.stringify(event)} gives ${codes[i]}, not ${expected}`));
  checkErrors('key codes', errors);
  await close();
});

const Rgb = (r, g, b) => ({ r, g, b });

// Palette entries 3 and 5 of the built-in picture, (0, 40, 60) and (0, 16, 48), as the page
// converts the DAC's 6-bit components.
async function separatorColours(page) {
  const [zero, c40, c60, c16, c48] = await page.evaluate(() => [0, 40, 60, 16, 48].map(window.intro.dacToByte));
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

test('a visitor\'s run: the picture, the keys, the pace, the end and starting again', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Tall);
  await goTo(page, pageAddress(base));
  const intro = () => page.evaluate(() => ({ ...window.intro, digests: undefined, captures: undefined }));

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
  const hurry = page.getByRole('button', { name: 'Move on', exact: true });
  check(await hurry.isDisabled(), 'after the end the keys\' buttons can still be pressed');

  await page.getByRole('button', { name: /start it again/i }).click();
  await page.waitForFunction(() => window.intro.runs === 2 && window.intro.refresh >= 70, null,
    { timeout: 15000 });
  check(!(await ended.isVisible()), 'the end line goes away when the intro starts again');
  check(await hurry.isEnabled(), 'the keys\' buttons stay disabled in the new run');
  await page.keyboard.press('x');
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 15000 });
  checkErrors('the visitor\'s run', errors);
  await close();
});

test('full screen on a phone: a strip of controls on a touch, which fades, and a double tap leaves', async ({ browser, base }) => {
  const phone = Viewports.find((viewport) => viewport.sideways);
  const { page, errors, close } = await newPage(browser, phone);
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 10, null, { timeout: 30000 });
  const strip = page.locator('#strip');
  check(!(await strip.isVisible()), 'the full screen strip shows outside full screen');
  await page.getByRole('button', { name: 'Full screen' }).tap();
  await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: 5000 });
  // The page hears of full screen a frame or more after the document has it.
  await strip.waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
  check(await strip.isVisible(), 'no controls on entering full screen');
  check(/double-tap/.test(await strip.innerText()), 'the strip does not say that a double tap leaves');
  // Left alone, it fades and takes no taps; a touch on the picture brings it back.
  const faded = () => page.evaluate(() => getComputedStyle(document.getElementById('strip')).opacity === '0');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('strip')).opacity === '0', null,
    { timeout: 6000 }).catch(() => {});
  check(await faded(), 'the strip does not fade');
  await page.locator('#canvas').tap({ position: { x: 100, y: 60 } });
  await page.waitForTimeout(700);
  check(!(await faded()), 'a touch does not bring the strip back');
  // Its keys are the intro's; tapping them twice leaves full screen as little as once.
  const typed = await page.evaluate(() => window.intro.typed.length);
  const next = strip.getByRole('button', { name: 'Next message', exact: true });
  await next.tap();
  await next.tap();
  await page.waitForFunction((count) => window.intro.typed.length >= count, typed + 2, { timeout: 5000 });
  const state = await page.evaluate(() => ({ codes: window.intro.typed.slice(-2), full: document.fullscreenElement !== null }));
  check(JSON.stringify(state.codes) === '[13,13]' && state.full, `the strip's keys typed ${state.codes}, full screen ${state.full}`);
  await strip.getByRole('button', { name: 'Exit full screen' }).tap();
  await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 5000 }).catch(() => {});
  check(!(await page.evaluate(() => document.fullscreenElement)), 'Exit full screen does not leave it');
  await strip.waitFor({ state: 'hidden', timeout: 5000 }).catch(() => {});
  check(!(await strip.isVisible()), 'the strip stays after full screen');
  checkErrors('full screen on a phone', errors);
  await close();
});

test('a visitor who asks for less motion gets the first picture held, and a play button', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Tall, { reducedMotion: 'reduce' });
  await goTo(page, pageAddress(base));
  const play = page.getByRole('button', { name: /play/i });
  await play.waitFor({ state: 'visible', timeout: 30000 });
  await page.waitForTimeout(1000);
  const held = await page.evaluate(() => window.intro.refresh);
  check(held === 1, `held, the page went on to refresh ${held}`);
  const shown = await sourcePixels(page);
  const expected = recordScreenshot('', 1, 'sharp');
  check(shown.width === expected.width && shown.rgba.equals(expected.rgba), 'the held picture is not the first refresh');
  check(await play.evaluate((button) => document.activeElement === button), 'the play button does not have the focus');
  await play.click();
  await page.waitForFunction(() => window.intro.refresh >= 30, null, { timeout: 10000 }).catch(() => {});
  const after = await page.evaluate(() => window.intro.refresh);
  check(after >= 30 && !(await play.isVisible()), `after Play the page is at refresh ${after}`);
  checkErrors('less motion', errors);
  await close();
});

test('the source line links the README and the licence shipped with the page', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Tall);
  await goTo(page, pageAddress(base));
  for (const [name, text] of [[/README/, /^# /], [/licen[cs]e/, /MIT|Permission|licen[cs]e/i]]) {
    const link = page.locator('#source').getByRole('link', { name });
    const answer = await page.request.get(new URL(await link.getAttribute('href'), page.url()).href);
    const body = await answer.text();
    check(answer.ok() && text.test(body), `the source line's ${name} leads to ${answer.status()}: ${body.slice(0, 40)}`);
  }
  checkErrors('the source line', errors);
  await close();
});
