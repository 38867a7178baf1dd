// The study panel in real time: pause, step, slow motion, going back on the timeline,
// screenshots; and the panel on every screen.
import fs from 'node:fs';
import path from 'node:path';
import { check, checkErrors, compareRgba, decodePng } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { recordScreenshot, studyReadout, work } from './support/native.mjs';
import { Desktop, goTo, newPage, pageAddress, rateOver, sourcePixels, Viewports, waitForRefresh } from './support/page.mjs';

async function downloadScreenshot(page) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }),
    page.getByRole('button', { name: 'Screenshot' }).click()]);
  const file = path.join(work(), download.suggestedFilename());
  await download.saveAs(file);
  return { name: download.suggestedFilename(), png: decodePng(fs.readFileSync(file)) };
}

test('the clock, the timeline and screenshots', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  await goTo(page, pageAddress(base, 'study=open'));
  const intro = () => page.evaluate(() => ({ refresh: window.intro.refresh, drawn: window.intro.drawn,
    latest: window.intro.latest, script: window.intro.keyScript(), study: window.intro.study }));
  await page.waitForFunction(() => window.intro.refresh >= 150, null, { timeout: 30000 });
  for (const key of ['+', '2', 'Enter']) {
    await page.keyboard.press(key);
    await page.waitForTimeout(150);
  }

  await test.step('paused, the refresh stays; each step shows exactly one more', async () => {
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
  });

  await test.step('slow motion shows each refresh longer', async () => {
    // The load of the machine may only slow it further.
    for (const [label, divisor] of [['1/4 speed', 4], ['1/8 speed', 8], ['full speed', 1]]) {
      await page.getByLabel('Speed', { exact: true }).selectOption({ label });
      if (divisor === 4) await page.getByRole('button', { name: 'Resume' }).click();
      await page.waitForTimeout(200);
      const rate = await rateOver(page, divisor === 1 ? 1000 : 2000);
      const full = 70 / divisor;
      check(rate >= full / 2 && rate <= full * 1.05, `at ${label} speed the page shows ${rate.toFixed(1)} refreshes a second, not ${full}`);
    }
  });

  // Back on the timeline: refresh R as intro-record shows it for the keys taken so far, and the
  // views show the state the probe reads natively; the run then goes on from there.
  await page.getByRole('button', { name: 'Pause' }).click();
  await page.waitForTimeout(300);
  const before = await intro();
  const [firstKey] = before.script.split(' ').map((token) => Number(token.split(':')[0]));
  check(before.script.split(' ').length === 3, `the page took the keys "${before.script}"`);
  await test.step('back on the timeline, the refresh and the views are the native ones', async () => {
    // And a refresh whose message has a ball.
    const candidates = [];
    for (let at = firstKey; at < before.latest; at += 10) candidates.push(at);
    const ball = studyReadout(before.script, candidates).find((state) => state.text.includes('@'));
    check(ball, `no message with a ball up to refresh ${before.latest}`);
    for (const at of [firstKey + 5, firstKey - 7, before.latest - 1, ...(ball ? [ball.refresh] : [])]) {
      // As a drag ends: the slider's value, then its change.
      await page.locator('#timeline').evaluate((slider, at) => {
        slider.value = String(at);
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        slider.dispatchEvent(new Event('change', { bubbles: true }));
      }, at);
      await waitForRefresh(page, at);
      const shown = await sourcePixels(page);
      const expected = recordScreenshot(before.script, at, 'sharp');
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
      // In words a visitor reads, with the font's ornaments as the picture draws them.
      const texts = await page.evaluate(() => ['scroll-text', 'panel-text', 'swing-text', 'depth-values']
        .map((id) => document.getElementById(id).textContent));
      const drawn = (text) => text.replace(/[@*$]/g, (c) => ({ '@': '●', '*': '✦', $: '∷' })[c]);
      check(texts[0].includes(`Speed: ${native.speed} pixel`) &&
        texts[0].includes(`“${drawn(String.fromCharCode(native.leftCharacter))}”, character ${native.startIndex + 1} of the scroll text`) &&
        texts[0].includes(`Detail level ${native.detailLevel + 1}`), `back at refresh ${at} the scroller's view says "${texts[0]}"`);
      const panelSays = native.transitionCounter === 0 ? `${native.holdTimer} refresh`
        : `step ${native.patternSteps - native.transitionCounter} of ${native.patternSteps}`;
      check(texts[1].includes(panelSays) &&
        (native.shownEntry === 255 || texts[1].includes(`message ${native.shownEntry + 1}, “${drawn(native.text)}”`)),
        `back at refresh ${at} the panel's view says "${texts[1]}" for "${native.text}"`);
      check(texts[3] === native.depths.join(' '), `back at refresh ${at} the depth view says "${texts[3]}"`);
      const codeWords = texts.join(' ').match(/[@*$]|startIndex|\bframes?\b/g);
      check(!codeWords, `back at refresh ${at} the views say ${JSON.stringify(codeWords)}: "${texts.join('" "')}"`);
      check(state.latest === before.latest && state.script === before.script,
        `going back to ${at} changed the run so far: ${state.latest} "${state.script}"`);
    }
  });

  // A drag with the pointer lands on some refresh, and the run resumes from it as it went.
  let dragged, draggedShot;
  await test.step('a drag of the timeline lands on a refresh', async () => {
    const box = await page.locator('#timeline').boundingBox();
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction(() => !window.intro.replaying, null, { timeout: 60000 });
    dragged = await intro();
    check(dragged.refresh < before.latest - 1 && dragged.refresh > firstKey,
      `dragging to 60 % of the timeline shows refresh ${dragged.refresh} of ${before.latest}`);
    draggedShot = recordScreenshot(before.script, dragged.refresh, 'sharp');
    check((await sourcePixels(page)).rgba.equals(draggedShot.rgba), `after the drag refresh ${dragged.refresh} differs from intro-record's`);
  });

  await test.step('screenshots: the exact picture, and the crt look at 1280 x 960', async () => {
    const sharpShot = await downloadScreenshot(page);
    check(sharpShot.name === `intro-refresh-${dragged.refresh}.png`, `the screenshot is named ${sharpShot.name}`);
    check(sharpShot.png.width === 320 && sharpShot.png.rgba.equals(draggedShot.rgba),
      `the sharp screenshot (${sharpShot.png.width} x ${sharpShot.png.height}) is not intro-record's picture`);
    await page.getByRole('button', { name: 'CRT look' }).click();
    const crtShot = await downloadScreenshot(page);
    const crtRecord = recordScreenshot(before.script, dragged.refresh, 'crt');
    const crtDiff = crtShot.png.width === crtRecord.width && crtShot.png.height === crtRecord.height
      ? compareRgba(crtShot.png.rgba, crtRecord.rgba) : null;
    // One implementation in the page and the recorder: the same bytes.
    check(crtDiff && crtDiff.most === 0, `the crt screenshot (${crtShot.png.width} x ${crtShot.png.height}) differs from ` +
      `intro-record --look crt: ${JSON.stringify(crtDiff)}`);
  });

  await test.step('resumed, the run goes on with the keys as they were typed, then with new ones', async () => {
    await page.getByRole('button', { name: 'Resume' }).click();
    await page.waitForFunction((at) => window.intro.refresh >= at, before.latest + 20, { timeout: 30000 });
    let state = await intro();
    check(state.script === before.script, `after going back the run took the keys "${state.script}"`);
    await page.keyboard.press('-');
    await page.waitForFunction(() => window.intro.keyLog.length === 4, null, { timeout: 5000 }).catch(() => {});
    state = await intro();
    check(state.script.startsWith(before.script + ' ') && state.script.endsWith(':-'),
      `after a new key the run's keys are "${state.script}"`);
  });

  await test.step('after the end of the run the timeline still goes back, and the run starts again from there', async () => {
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
  });
  checkErrors('study', errors);
  await close();
});

// Pause stops on the refresh shown when it is pressed, and a screenshot taken right after it
// is of that refresh: ten tries, each at another point in a refresh's wait.
test('pause and screenshot keep to the refresh shown', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  await goTo(page, pageAddress(base, 'study=open'));
  // The panel's views begin with the main loop's first frame.
  await page.waitForFunction(() => window.intro.study !== null, null, { timeout: 30000 });
  // The refresh shown as the click reaches the page, before the panel's own handler.
  await page.evaluate(() => {
    document.addEventListener('click', (event) => {
      if (event.target.id === 'pause') window.intro.clickedAt = window.intro.refresh;
    }, true);
  });
  const pause = page.locator('#pause');
  for (let i = 0; i < 10; ++i) {
    await page.waitForTimeout(150 + 37 * i);
    await pause.click();
    const shot = await downloadScreenshot(page);
    await page.waitForTimeout(250);
    const state = await page.evaluate(() => ({ clickedAt: window.intro.clickedAt, refresh: window.intro.refresh,
      drawn: window.intro.drawn, study: window.intro.study && window.intro.study.refresh,
      text: document.getElementById('timeline-text').textContent }));
    check(state.refresh === state.clickedAt && state.drawn === state.clickedAt,
      `try ${i + 1}: paused at refresh ${state.clickedAt}, the page went on to ${state.refresh} (drawn ${state.drawn})`);
    check(state.study === state.clickedAt && state.text === `Refresh ${state.clickedAt} of ${state.clickedAt}, paused`,
      `try ${i + 1}: paused at refresh ${state.clickedAt}, the panel shows refresh ${state.study} and says "${state.text}"`);
    const shown = await sourcePixels(page);
    check(shot.name === `intro-refresh-${state.clickedAt}.png` && shot.png.rgba.equals(shown.rgba),
      `try ${i + 1}: paused at refresh ${state.clickedAt}, the screenshot is ${shot.name}` +
      `${shot.png.rgba.equals(shown.rgba) ? '' : ', not the picture shown'}`);
    await pause.click();
  }
  checkErrors('pause', errors);
  await close();
});

// The panel open on every screen: it fits, nothing is wider than the screen, and on phones it
// starts closed.
for (const viewport of Viewports) {
  test(`the study panel on a ${viewport.name} screen`, async ({ browser, base }) => {
    const { page, errors, close } = await newPage(browser, viewport);
    const where = viewport.name;
    await goTo(page, pageAddress(base));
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
    await page.screenshot({ path: path.join(work(), `study-${where}.png`) });
    // Its last view and the picture are seen together, beside or scrolled under it (a 640 x 480
    // window stacks a picture that fills it).
    if (viewport.name !== 'small-640x480') {
      await page.locator('#scroll-text').scrollIntoViewIfNeeded();
      await page.waitForTimeout(200);
      const seen = await page.evaluate(() => {
        const r = (id) => document.getElementById(id).getBoundingClientRect();
        const inside = (box) => box.top >= -0.5 && box.bottom <= innerHeight + 0.5;
        return { canvas: inside(r('canvas')), view: inside(r('scroll-text')), at: r('scroll-text').top };
      });
      check(seen.canvas && seen.view, `${where}: scrolled to the scroller's view (at ${seen.at}), the picture is ` +
        `${seen.canvas ? '' : 'not '}in sight, the view ${seen.view ? '' : 'not'}`);
      await page.screenshot({ path: path.join(work(), `study-${where}-views.png`) });
    }
    checkErrors(where, errors);
    await close();
  });
}
