// How the page fails: a server that serves the program oddly, slowly or not at all, a missing
// file of the page's own, a bad address, a browser without JavaScript, WebAssembly or modules.
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { Desktop, newPage, pageAddress } from './support/page.mjs';

// Each case's address (a variant folder of the server, a query), what the page must say, and
// whether errors are expected in the console. Cases with `gif` are as a visitor sees them,
// without the test hooks.
const Failures = [
  { name: 'program as octet-stream', folder: '/octet', runs: true },
  { name: 'slow program', folder: '/slow', loading: /^Loading the intro… 50 %$/, runs: true },
  { name: 'program missing', folder: '/nowasm', says: /^The page could not load index\.wasm \(404/, consoleErrors: true },
  { name: 'script missing', folder: '/nojs', says: /^The page could not load index\.js\.$/, consoleErrors: true },
  { name: 'a module of the page missing', folder: '/nolayoutjs',
    says: /^The page could not load page\/main\.js or a module it imports\.$/, consoleErrors: true },
  { name: 'bad key script', query: 'clock=virtual&keys=' + encodeURIComponent('<b>x</b>'), says: /^intro: .*<b>x<\/b>/, consoleErrors: true },
  { name: 'no WebAssembly', init: () => { delete window.WebAssembly; }, gif: /cannot run WebAssembly/ },
  { name: 'no JavaScript', context: { javaScriptEnabled: false }, gif: /JavaScript/ },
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
    if (!failure.consoleErrors) checkErrors(where, errors);
    await close();
  });
}
