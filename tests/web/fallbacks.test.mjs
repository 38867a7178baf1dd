// How the page fails: a server that serves the program oddly, slowly or not at all, a missing
// file of the page's own, a bad address, a browser without JavaScript, WebAssembly or modules.
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { Desktop, newPage, pageAddress } from './support/page.mjs';

// Each case's address (a variant folder of the server, a query), what the page must say, and
// whether errors are expected in the console. Cases with `gif` or `poster` are as a visitor sees
// them, without the test hooks. `recording`: the failure shows the recording of the intro and a
// way to try again; `detail`: the technical detail, folded under the plain sentence.
const Failures = [
  { name: 'program as octet-stream', folder: '/octet', runs: true },
  { name: 'slow program', folder: '/slow', loading: /^Loading the intro… 50 %$/, runs: true },
  { name: 'program missing', folder: '/nowasm', says: /^The page could not load index\.wasm \(404/,
    recording: true, consoleErrors: true },
  { name: 'program not WebAssembly', folder: '/badwasm', says: /^The page could not start index\.wasm\.$/,
    detail: /CompileError/, recording: true, consoleErrors: true },
  { name: 'script missing', folder: '/nojs', says: /^The page could not load index\.js\.$/, recording: true,
    consoleErrors: true },
  { name: 'a module of the page missing', folder: '/nolayoutjs',
    says: /^The page could not load page\/main\.js or a module it imports\.$/, recording: true, consoleErrors: true },
  { name: 'bad key script', query: 'clock=virtual&keys=' + encodeURIComponent('<b>x</b>'.repeat(40)),
    says: /^The intro could not start: the keys this page's address gives it \(keys=\) are not a key script it can type\.$/,
    detail: /^intro: .*<b>x<\/b>/, consoleErrors: true },
  { name: 'no WebAssembly', init: () => { delete window.WebAssembly; }, gif: /cannot run WebAssembly/ },
  { name: 'no JavaScript', context: { javaScriptEnabled: false }, poster: /JavaScript/ },
  // Only the page's fallback for such a browser runs.
  { name: 'no modules, no WebAssembly', folder: '/nomodules', init: () => { delete window.WebAssembly; },
    gif: /cannot run WebAssembly/ },
];

for (const failure of Failures) {
  test(`the page's fallback: ${failure.name}`, async ({ browser, base }) => {
    const { page, errors, close } = await newPage(browser, Desktop, failure.context);
    if (failure.init) await page.addInitScript(failure.init);
    const requested = [];
    page.on('request', (request) => requested.push(new URL(request.url()).pathname));
    const folder = failure.folder || '';
    await page.goto(failure.gif ? `${base}${folder}/index.html` : pageAddress(base, failure.query, folder));
    const where = failure.name;
    const status = page.locator('#status');
    if (failure.loading) {
      const text = page.locator('#loading-text');
      await page.waitForFunction(() => /%/.test(document.getElementById('loading-text').textContent), null, { timeout: 5000 });
      check(failure.loading.test(await text.innerText()) && await text.isVisible(),
        `${where}: while loading the page says "${await text.innerText()}"`);
      // The keys' buttons can do nothing yet: they say so rather than keep the keys for later.
      const hurry = page.getByRole('button', { name: 'Move on', exact: true });
      check(await hurry.isDisabled(), `${where}: while loading the buttons can be pressed`);
      await page.waitForFunction(() => window.intro && window.intro.refresh >= 1, null, { timeout: 30000 });
      check(await hurry.isEnabled(), `${where}: the buttons stay disabled once the intro runs`);
    }
    if (failure.runs) {
      await page.waitForFunction(() => window.intro && window.intro.refresh >= 10, null, { timeout: 30000 });
      check((await status.innerText()) === '', `${where}: the page says "${await status.innerText()}"`);
      check(!(await page.locator('#loading').isVisible()), `${where}: the page still says it is loading`);
    }
    if (failure.says) {
      await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 30000 });
      const text = await status.innerText();
      check(failure.says.test(text) && !text.includes('\n'), `${where}: the page says "${text}"`);
      check(!(await page.locator('#loading').isVisible()), `${where}: the page still says it is loading`);
      check(!(await page.getByRole('button', { name: /start it again/i }).isVisible()),
        `${where}: the page offers to start again what cannot start`);
      // The side text speaks of no buttons that are gone; the sentence wraps within the notice.
      check(!(await page.locator('#buttons-note').isVisible()), `${where}: the page speaks of hidden buttons`);
      const fits = await page.evaluate(() => [...document.querySelectorAll('#failed > *')]
        .every((element) => element.scrollWidth <= element.clientWidth + 1));
      check(fits, `${where}: the message runs out of its box`);
      const detail = page.locator('#status-detail');
      if (failure.detail) {
        check(await detail.isVisible() && !(await detail.locator('code').isVisible()),
          `${where}: the detail is not folded under the sentence`);
        await detail.locator('summary').click();
        const shown = await detail.locator('code').innerText();
        check(failure.detail.test(shown) && await detail.locator('code').isVisible(), `${where}: the detail says "${shown}"`);
      } else {
        check(!(await detail.isVisible()), `${where}: a detail is offered with nothing in it`);
      }
      const buttons = await page.getByRole('button').allInnerTexts();
      const expected = failure.recording ? ['Try again'] : [];
      check(JSON.stringify(buttons) === JSON.stringify(expected), `${where}: the page shows the buttons ${buttons.join(', ')}`);
      if (failure.recording) {
        await page.waitForFunction(() => document.querySelector('#failed-recording img').complete, null, { timeout: 10000 });
        const gif = await page.evaluate(() => {
          const image = document.querySelector('#failed-recording img');
          return image.naturalWidth > 0 && /intro\.gif$/.test(image.src) && image.getBoundingClientRect().height > 0;
        });
        check(gif, `${where}: the recording of the intro is not shown`);
        // Trying again loads the page, and asks for the program, anew.
        const before = requested.filter((name) => /\/index\.(js|wasm)$/.test(name)).length;
        await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Try again' }).click()]);
        const after = requested.filter((name) => /\/index\.(js|wasm)$/.test(name)).length;
        check(after > before, `${where}: trying again asked for nothing new (${requested.join(', ')})`);
      }
    }
    if (failure.gif) {
      const notice = page.locator('.notice', { hasText: failure.gif });
      check(await notice.isVisible(), `${where}: no message that says why`);
      const gif = await page.evaluate(() => [...document.images].some((i) => i.complete && i.naturalWidth > 0 && /intro\.gif$/.test(i.src)));
      check(gif, `${where}: the recording of the intro is not shown`);
      check(!/Aborted|wasm/.test(await page.locator('body').innerText()), `${where}: toolchain text on the page`);
      await page.waitForLoadState('load');
      check(!requested.some((name) => name.endsWith('.wasm')), `${where}: the page fetched ${requested.join(', ')}`);
      const buttons = await page.getByRole('button').allInnerTexts();
      check(buttons.length === 0, `${where}: the page shows buttons that cannot work: ${buttons.join(', ')}`);
    }
    // Without script: a still of the intro and a link to the recording, which waits for the
    // visitor to follow it.
    if (failure.poster) {
      const notice = page.locator('.notice', { hasText: failure.poster });
      check(await notice.isVisible(), `${where}: no message that says why`);
      await page.waitForLoadState('load');
      const poster = await page.evaluate(() => [...document.images].some((i) => i.complete && i.naturalWidth > 0 &&
        /intro-poster\.png$/.test(i.src) && i.getBoundingClientRect().height > 0));
      check(poster, `${where}: the still of the intro is not shown`);
      const link = page.getByRole('link', { name: /recording/ });
      check(await link.isVisible() && /intro\.gif$/.test(await link.getAttribute('href')),
        `${where}: no link to the recording`);
      check(!requested.some((name) => /\.(gif|wasm)$/.test(name)), `${where}: the page fetched ${requested.join(', ')}`);
      const buttons = await page.getByRole('button').allInnerTexts();
      check(buttons.length === 0, `${where}: the page shows buttons that cannot work: ${buttons.join(', ')}`);
      check(!(await page.locator('#buttons-note').isVisible()), `${where}: the page speaks of buttons it does not show`);
    }
    if (!failure.consoleErrors) checkErrors(where, errors);
    await close();
  });
}
