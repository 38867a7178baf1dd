// The page under its virtual clock shows the same refreshes as the headless display for the
// same key script, and its canvas holds the same pictures as intro-record's, with the study
// panel open and in the crt look too; the panel reads the same state as the study probe does
// natively (study_readout).
import fs from 'node:fs';
import path from 'node:path';
import { check, checkErrors, decodePng } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { digest, record, studyReadout, work } from './support/native.mjs';
import { capturedPixels, goTo, newPage, pageAddress, Tall } from './support/page.mjs';

// Every key, every detail level (the frame cap at levels 1 and 2 too), and the exit.
const KeyScript = '140:2 170:+ 190:+ 200:Space 230:Enter 260:1 300:3 330:4 360:- 380:F1';
const Captures = [1, 40, 64, 65, 100, 128, 129, 171, 201, 262, 299, 331, 381, 400];

// The page with the study panel open and in the crt look shows the same refreshes.
const FrameVariants = [
  { name: 'sharp', query: '', look: 'sharp' },
  { name: 'study panel open', query: '&study=open', look: 'sharp-study', study: true },
  { name: 'crt look', query: '&look=crt', look: 'crt' },
];

// intro-record's run and the study probe's states, once for the file's worker; what each
// variant's screen showed at the captured refreshes, for the last test.
let native = null;
const canvases = {};
test.beforeAll(() => {
  const pngDir = path.join(work(), 'png');
  native = { ...record(KeyScript, Captures, pngDir), pngDir, readout: studyReadout(KeyScript, Captures) };
});

for (const variant of FrameVariants) {
  test(`the page's refreshes are the headless display's: ${variant.name}`, async ({ browser, base }) => {
    const where = variant.name;
    const { records, exitCode, pngDir, readout } = native;
    const { page, errors, close } = await newPage(browser, Tall);
    await goTo(page, pageAddress(base,
      `clock=virtual&keys=${encodeURIComponent(KeyScript)}&capture=${Captures.join(',')}${variant.query}`));
    await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
    const run = await page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests }));
    check(run.exitCode === exitCode, `${where}: exit code ${run.exitCode} in the page, ${exitCode} headless`);
    check(run.digests.length === records.length,
      `${where}: ${run.digests.length} refreshes in the page, ${records.length} headless`);
    const firstDiffering = records.findIndex((record, i) => run.digests[i] !== digest(record));
    check(firstDiffering < 0, `${where}: refresh ${firstDiffering + 1} differs between the page and the headless display`);

    for (const number of Captures) {
      if (number > records.length) continue;
      const expected = decodePng(fs.readFileSync(path.join(pngDir, String(number).padStart(6, '0') + '.png')));
      const shown = await capturedPixels(page, number);
      if (!check(shown !== null, `${where}: the page kept no picture of refresh ${number}`)) continue;
      const same = shown.width === expected.width && shown.height === expected.height &&
        shown.rgba.equals(expected.rgba);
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
    checkErrors(where, errors);
    await close();
  });
}

// The look: a black refresh (the text faded out) stays black; a picture differs from the sharp one.
test('the crt look of a refresh is a picture of its own, and black stays black', () => {
  const { sharp, crt } = canvases;
  if (!check(sharp && crt, 'the sharp and crt runs above kept no screens')) return;
  check(crt[64] && crt[64].max === 0, `the crt look of the black refresh 64 reaches ${crt[64] && crt[64].max}`);
  for (const number of [129, 299]) {
    check(crt[number] && sharp[number] && crt[number].width === sharp[number].width &&
      crt[number].digest !== sharp[number].digest && crt[number].max > 0,
    `the crt look of refresh ${number} is not a picture of its own: ${JSON.stringify([sharp[number], crt[number]])}`);
  }
});
