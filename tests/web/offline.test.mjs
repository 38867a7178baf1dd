// The page as an app: it plays offline after one visit, a new build replaces the kept one (and a
// file of another build never enters it), and Chromium finds it installable. Each test serves a
// copy of the site of its own, which it can change or stop serving.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from '@playwright/test';
import { check, checkErrors, decodePng } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { source, site, work } from './support/native.mjs';
import { serve } from './support/server.mjs';
import { Desktop, goTo, newPage, pageAddress, reload } from './support/page.mjs';

// A copy of the site served on the loopback; `stop` cuts the network off for good.
async function servedCopy(name) {
  const root = path.join(work(), name);
  fs.rmSync(root, { recursive: true, force: true });
  fs.cpSync(site(), root, { recursive: true });
  const server = await serve(root);
  let serving = true;
  const stop = () => {
    if (serving) server.closeAllConnections(), server.close();
    serving = false;
  };
  return { root, base: `http://127.0.0.1:${server.address().port}`, stop };
}

// The files the worker keeps and its cache's name, as the build wrote them into sw.js.
function workerOf(root) {
  const text = fs.readFileSync(path.join(root, 'sw.js'), 'utf8');
  const files = JSON.parse(/const Files = (\{[^}]*\});/.exec(text)[1]);
  return { cache: `intro-${/const Version = '([0-9a-f]+)'/.exec(text)[1]}`, names: Object.keys(files) };
}

// What a new build does: sw.js written again for the files as they are now.
function rebuildWorker(root) {
  execFileSync('node', [path.join(source(), 'web/offline/make_worker.mjs'),
    path.join(source(), 'web/offline/service_worker.js'), root, ...workerOf(root).names]);
  return workerOf(root).cache;
}

// Once the page's worker is active and keeps its files.
// `ready` gives the active worker as soon as it is activating; its activation may still run.
const workerReady = (page) => page.evaluate(async () => {
  const worker = (await navigator.serviceWorker.ready).active;
  const settled = () => worker.state === 'activated' || worker.state === 'redundant';
  if (!settled()) {
    await Promise.race([
      new Promise((resolve) => worker.addEventListener('statechange', () => settled() && resolve())),
      new Promise((resolve) => setTimeout(resolve, 20000)),
    ]);
  }
  return worker.state;
});
const cacheNames = (page) => page.evaluate(() => caches.keys());
const playsOn = (page, refreshes) => page.evaluate(() => window.intro.refresh).then((from) =>
  page.waitForFunction((at) => window.intro.refresh >= at, from + refreshes, { timeout: 30000 }));

test('after one visit the page plays with the network cut off, the crt look and the maker too', async ({ browser }) => {
  const copy = await servedCopy('offline-site');
  const { page, errors, close } = await newPage(browser, Desktop);
  try {
    await goTo(page, pageAddress(copy.base));
    await playsOn(page, 10);
    check(await workerReady(page) === 'activated', 'the service worker did not activate');
    check(JSON.stringify(await cacheNames(page)) === JSON.stringify([workerOf(copy.root).cache]),
      `the kept caches are ${JSON.stringify(await cacheNames(page))}`);
    await page.context().setOffline(true);
    copy.stop();
    await reload(page);
    await playsOn(page, 70);
    check(await page.locator('#status').innerText() === '', 'offline, the page reports a failure');
    // Another address of the page (its settings in the query), and the look's workers.
    await goTo(page, pageAddress(copy.base, 'look=crt'));
    await page.waitForFunction(() => window.intro.lookBy === 'workers' && window.intro.lookShown > 10, null,
      { timeout: 30000 });
    // The maker's program, fetched only when the maker opens, is kept too.
    await page.getByRole('button', { name: 'Make your own' }).click();
    await page.waitForSelector('#maker-form:not([hidden])', { timeout: 30000 });
    // The folder's own address stands for index.html.
    await page.goto(`${copy.base}/`);
    await page.waitForFunction(() => !document.getElementById('canvas').hidden, null, { timeout: 30000 });
    checkErrors('offline', errors);
  } finally {
    await close();
    copy.stop();
  }
});

test('a new build replaces the kept one, and a file of another build never enters it', async ({ browser }) => {
  const copy = await servedCopy('update-site');
  const { page, errors, close } = await newPage(browser, Desktop);
  const css = path.join(copy.root, 'page/page.css');
  const original = fs.readFileSync(css, 'utf8');
  const served = () => page.evaluate(() => fetch('page/page.css').then((r) => r.text()));
  const update = () => page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing;
    if (!worker) return registration.waiting ? 'installed' : 'none';
    await new Promise((resolve) => {
      const done = () => { if (worker.state === 'installed' || worker.state === 'redundant') resolve(); };
      worker.addEventListener('statechange', done);
      done();
    });
    return worker.state;
  });
  try {
    await goTo(page, pageAddress(copy.base));
    await workerReady(page);
    const first = workerOf(copy.root).cache;

    // sw.js of a build whose page.css the server has not caught up with: the install fails.
    fs.writeFileSync(css, `${original}\n/* build 2 */\n`);
    const second = rebuildWorker(copy.root);
    fs.writeFileSync(css, `${original}\n/* build 3 */\n`);
    check(await update() === 'redundant', 'a worker with a file of another build installed');
    check(JSON.stringify(await cacheNames(page)) === JSON.stringify([first]),
      `after the failed install the caches are ${JSON.stringify(await cacheNames(page))}`);

    // The whole build 2: it installs beside the running page, which plays on with build 1.
    fs.writeFileSync(css, `${original}\n/* build 2 */\n`);
    check(await update() === 'installed', 'the new build did not install');
    check(second !== first, 'the new build has the old cache name');
    await playsOn(page, 35);
    check(!(await served()).includes('build 2'), 'the running page got a file of the new build');

    // Once no page of build 1 is open, build 2 takes over and build 1's cache goes.
    const context = page.context();
    const next = await context.newPage();
    await page.close();
    await next.waitForFunction((second) => caches.keys().then((names) =>
      names.length === 1 && names[0] === second), second, { timeout: 30000 }).catch(() => {});
    await goTo(next, pageAddress(copy.base));
    await next.waitForFunction((second) => caches.keys().then((names) =>
      names.length === 1 && names[0] === second), second, { timeout: 30000 });
    await reload(next);
    copy.stop();
    const text = await next.evaluate(() => fetch('page/page.css').then((r) => r.text()));
    check(text.includes('build 2'), 'the new build\'s page.css is not the one kept');
    await next.waitForFunction(() => window.intro.refresh >= 35, null, { timeout: 30000 });
    checkErrors('update', errors);
  } finally {
    await close();
    copy.stop();
  }
});

test('Chromium finds the page installable: its manifest, icons, favicon, preview and landmarks', async ({ base }, testInfo) => {
  // A browser installs no app from a private window, which each new context of a browser is.
  const profile = path.join(work(), 'profile');
  fs.rmSync(profile, { recursive: true, force: true });
  const { launchOptions, headless } = testInfo.project.use;
  const context = await chromium.launchPersistentContext(profile, { ...launchOptions, headless,
    viewport: { width: Desktop.width, height: Desktop.height } });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  const close = () => context.close();
  try {
    await goTo(page, pageAddress(base));
    await workerReady(page);
    const cdp = await page.context().newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    check(manifest.errors.length === 0, `the manifest's errors: ${JSON.stringify(manifest.errors)}`);
    const installable = await cdp.send('Page.getInstallabilityErrors');
    check(installable.installabilityErrors.length === 0,
      `installability errors: ${JSON.stringify(installable.installabilityErrors)}`);

    const fields = JSON.parse(manifest.data);
    for (const field of ['name', 'short_name', 'description', 'start_url', 'background_color', 'theme_color']) {
      check(typeof fields[field] === 'string' && fields[field] !== '', `the manifest has no ${field}`);
    }
    check(['standalone', 'fullscreen', 'minimal-ui'].includes(fields.display), `display is ${fields.display}`);
    // Every picture the page names is a PNG of the size it says.
    const links = await page.evaluate(() => [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
      .map((link) => ({ href: link.href, sizes: link.getAttribute('sizes') })));
    check(links.some((link) => /icon-32\.png$/.test(link.href)), 'no favicon');
    const manifestUrl = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
    const pictures = [...links.filter((link) => link.sizes),
      ...fields.icons.map((icon) => ({ href: new URL(icon.src, manifestUrl).href, sizes: icon.sizes }))];
    check(fields.icons.some((icon) => icon.sizes === '192x192') && fields.icons.some((icon) => icon.sizes === '512x512'),
      'the manifest lacks a 192 or a 512 icon');
    // A maskable icon is cut to the platform's shape: it must cover all of itself.
    const maskable = fields.icons.filter((icon) => (icon.purpose || '').split(' ').includes('maskable'));
    check(maskable.length > 0, 'the manifest has no maskable icon');
    for (const icon of maskable) {
      const png = decodePng(await (await page.request.get(new URL(icon.src, manifestUrl).href)).body());
      let seeThrough = 0;
      for (let i = 3; i < png.rgba.length; i += 4) if (png.rgba[i] !== 255) ++seeThrough;
      check(seeThrough === 0, `the maskable icon ${icon.src} has ${seeThrough} pixels that are not opaque`);
    }
    const og = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('meta[property^="og:"]')]
      .map((meta) => [meta.getAttribute('property'), meta.content])));
    for (const field of ['og:title', 'og:description', 'og:image']) check(og[field], `no ${field}`);
    pictures.push({ href: new URL(og['og:image'], page.url()).href, sizes: `${og['og:image:width']}x${og['og:image:height']}` });
    for (const picture of pictures) {
      const response = await page.request.get(picture.href);
      check(response.ok(), `${picture.href}: ${response.status()}`);
      const png = decodePng(await response.body());
      check(`${png.width}x${png.height}` === picture.sizes, `${picture.href} is ${png.width}x${png.height}, not ${picture.sizes}`);
    }

    // The picture, its keys and the side text are the page's main content.
    const main = page.getByRole('main');
    check(await main.count() === 1, 'the page has no main landmark');
    for (const id of ['canvas', 'controls', 'keys']) {
      check(await main.locator(`#${id}`).count() === 1, `#${id} is not in the main landmark`);
    }
    checkErrors('installable', errors);
  } finally {
    await close();
  }
});
