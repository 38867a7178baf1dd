// Intro packs from the address (same origin only) and from dropped or opened files: the
// refreshes of a native run of the same pack, the pack's title, and hostile packs refused in one
// line while the built-in intro plays.
import fs from 'node:fs';
import { check, checkErrors } from './support/checks.mjs';
import { test as base } from './support/fixtures.mjs';
import { nativeReading, nativeRun, packFile, packFolder, site, studyReadout, writePacks } from './support/native.mjs';
import { Desktop, goTo, newPage, pageAddress, Tall, Viewports } from './support/page.mjs';
import { serve } from './support/server.mjs';

// Another origin with the same files.
const test = base.extend({
  other: [async ({}, use) => {
    const server = await serve(site(), packFolder());
    await use(`http://127.0.0.1:${server.address().port}`);
    server.closeAllConnections();
    server.close();
  }, { scope: 'worker' }],
});

// The packs the tests open, and what the native programs make of them.
// own: a font, a logo, colours and texts of its own.
const Own = { file: 'own.intropack', title: 'SMALL PACK', author: 'A TESTER' };
const Builtin = { file: 'builtin.intropack', title: 'HORIZON', author: 'VYX' };
const Markup = { file: 'markup.intropack', title: '<img src=x onerror=alert(1)>', author: '<b>bold</b> & <i>co</i>' };

const KeyScript = '140:2 170:+ 190:+ 200:Space 230:Enter 260:1 300:3 330:4 360:- 380:F1';

test.beforeAll(() => {
  writePacks();
  const own = fs.readFileSync(packFile(Own.file));
  const badChecksum = Buffer.from(own);
  badChecksum[12] ^= 0xff;
  fs.writeFileSync(packFile('bad-checksum.intropack'), badChecksum);
  fs.writeFileSync(packFile('large.intropack'), Buffer.concat([own, Buffer.alloc(1 << 20)]));
});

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

test('natively the built-in content packed plays the refreshes of no pack', () => {
  check(JSON.stringify(nativeRun(KeyScript, Builtin.file)) === JSON.stringify(nativeRun(KeyScript)),
    'natively the built-in content packed plays other refreshes than no pack');
});

// The page with the pack in its address plays the native run of the same pack, and shows its
// title; the built-in content packed plays the built-in intro. The way back to the built-in
// intro leaves the address without the pack.
const AddressCases = [
  { name: 'own pack, relative address', pack: () => 'packs/own.intropack', plays: Own, study: true },
  { name: 'built-in packed, full address', pack: (base) => `${base}/packs/builtin.intropack`, plays: Builtin },
];
const StudyAt = [200, 262, 331];

for (const addressCase of AddressCases) {
  test(`pack= ${addressCase.name}`, async ({ browser, base }) => {
    const where = `pack= ${addressCase.name}`;
    const { page, errors, close } = await newPage(browser, Tall);
    await goTo(page, pageAddress(base, `clock=virtual&keys=${encodeURIComponent(KeyScript)}&pack=${encodeURIComponent(addressCase.pack(base))}` +
      (addressCase.study ? `&study=open&capture=${StudyAt.join(',')}` : '')));
    await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
    await checkSameRun(page, where, nativeRun(KeyScript, addressCase.plays.file));
    checkPlays(where, await packShown(page), addressCase.plays);
    if (addressCase.study) {
      const seen = await page.evaluate(() => window.intro.studyCaptures);
      for (const expected of studyReadout(KeyScript, StudyAt, addressCase.plays.file)) checkStudy(where, seen[expected.refresh], expected);
    }
    await page.getByRole('button', { name: 'Built-in intro' }).click();
    await page.waitForFunction(() => window.intro.runs === 2 && window.intro.ended, null, { timeout: 120000 });
    await checkSameRun(page, `${where}, then the built-in intro`, nativeRun(KeyScript));
    checkBuiltin(`${where}, then the built-in intro`, await packShown(page));
    check(!new URL(page.url()).searchParams.has('pack') && new URL(page.url()).searchParams.get('keys') === KeyScript,
      `${where}: back at the built-in intro the address is ${page.url()}`);
    checkErrors(where, errors);
    await close();
  });
}

// Packs the page does not play from its address: each says why in one line, the built-in intro
// plays, and a pack of another site is not even asked for.
const Foreign = /^The pack \S+ is not on this page's own site, so it was not loaded; the built-in intro plays\.$/;
const RefusedCases = [
  { name: 'bad checksum', pack: () => 'packs/bad-checksum.intropack',
    says: () => `The pack bad-checksum.intropack cannot be played: ${nativeReading('bad-checksum.intropack')}; the built-in intro plays.` },
  { name: 'missing', pack: () => 'packs/missing.intropack',
    says: () => /^The pack missing\.intropack could not be loaded \(404 Not Found\); the built-in intro plays\.$/ },
  { name: 'larger than a pack may be', pack: () => '/packs/large.intropack',
    says: () => 'The pack large.intropack cannot be played: it is more than 1,048,576 bytes; a pack has at most 1,048,576; the built-in intro plays.' },
  { name: 'another port', pack: (base, other) => `${other}/packs/own.intropack`, says: () => Foreign },
  { name: 'another host', pack: (base) => `http://localhost:${new URL(base).port}/packs/own.intropack`, says: () => Foreign },
  { name: 'another host, scheme-relative', pack: (base) => `//localhost:${new URL(base).port}/packs/own.intropack`, says: () => Foreign },
  { name: 'data: address', pack: () => `data:application/octet-stream;base64,${fs.readFileSync(packFile(Own.file)).subarray(0, 64).toString('base64')}`,
    says: () => Foreign },
];

for (const refused of RefusedCases) {
  test(`pack= refused: ${refused.name}`, async ({ browser, base, other }) => {
    const where = `pack= ${refused.name}`;
    const says = refused.says();
    const { page, errors, close } = await newPage(browser, Desktop);
    const requested = [];
    page.on('request', (request) => requested.push(request.url()));
    await goTo(page, pageAddress(base, `pack=${encodeURIComponent(refused.pack(base, other))}`));
    await page.waitForFunction(() => window.intro.refresh >= 10, null, { timeout: 30000 });
    checkBuiltin(where, await packShown(page), says);
    if (says === Foreign) {
      const asked = requested.filter((url) => url.startsWith('data:') || new URL(url).pathname.endsWith('own.intropack'));
      check(asked.length === 0, `${where}: the page asked for ${asked.join(', ')}`);
    }
    checkErrors(where, errors, /Failed to load resource|404/);
    await close();
  });
}

test('a dropped pack plays as from the address, and again when started again', async ({ browser, base }) => {
  const where = 'a dropped pack';
  const { page, errors, close } = await newPage(browser, Tall);
  await goTo(page, pageAddress(base, `clock=virtual&keys=${encodeURIComponent(KeyScript)}`));
  await page.waitForFunction(() => window.intro.ended, null, { timeout: 120000 });
  check(await dropFile(page, Own.file, fs.readFileSync(packFile(Own.file))), `${where}: the browser took the drop`);
  await page.waitForFunction(() => window.intro.runs === 2 && window.intro.ended, null, { timeout: 120000 });
  await checkSameRun(page, where, nativeRun(KeyScript, Own.file));
  checkPlays(where, await packShown(page), Own);
  await page.getByRole('button', { name: /start it again/i }).click();
  await page.waitForFunction(() => window.intro.runs === 3 && window.intro.ended, null, { timeout: 120000 });
  await checkSameRun(page, `${where}, started again`, nativeRun(KeyScript, Own.file));
  checkPlays(`${where}, started again`, await packShown(page), Own);
  checkErrors(where, errors);
  await close();
});

test('the file button opens a pack on a phone, in the middle of a run', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Viewports[2]);
  const at = 'a pack opened on a phone';
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 150, null, { timeout: 30000 });
  const button = page.getByRole('button', { name: 'Open pack…' });
  const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 10000 }), button.tap()]);
  await chooser.setFiles(packFile(Own.file));
  const switched = await page.waitForFunction(() => window.intro.runs === 2 && window.intro.pack !== null &&
    window.intro.refresh, null, { timeout: 10000 }).then((handle) => handle.jsonValue(), () => null);
  check(switched !== null && switched < 100, `${at}: the intro did not start again with it (${switched})`);
  checkPlays(at, await packShown(page), Own);
  // Paused in the main loop, the page's state is the native one of the pack at that refresh.
  await page.waitForFunction(() => window.intro.refresh >= 300, null, { timeout: 30000 });
  await page.evaluate(() => { window.intro.paused = true; });
  await page.waitForTimeout(250);
  const state = await page.evaluate(() => window.intro.readStudy());
  if (check(state, `${at}: no study state`)) checkStudy(at, state, studyReadout('', [state.refresh], Own.file)[0]);
  checkErrors(at, errors);
  await close();
});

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

test('hostile packs dropped on the page are refused in one line, and markup stays text', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
  await goTo(page, pageAddress(base));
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
  for (const hostile of HostileCases) {
    const where = `dropped: ${hostile.name}`;
    await test.step(where, async () => {
      checkPlays(`${where}, before`, await dropped(Own.file, own, ++read), Own);
      const name = hostile.says ? 'larger.intropack' : `${hostile.name.replaceAll(' ', '-')}.intropack`;
      const bytes = hostile.bytes(own);
      let says = hostile.says;
      if (!says) {
        fs.writeFileSync(packFile(name), bytes);
        says = `The pack ${name} cannot be played: ${nativeReading(name)}; the built-in intro plays.`;
      }
      const shown = await dropped(name, bytes, hostile.says ? read : ++read);
      checkBuiltin(where, shown, says);
      check(shown.elements === start.elements && shown.images === start.images,
        `${where}: the page has ${shown.elements} elements and ${shown.images} images, at first ${start.elements} and ${start.images}`);
    });
  }
  const where = 'dropped: markup in the title and author';
  await test.step(where, async () => {
    const shown = await dropped(Markup.file, fs.readFileSync(packFile(Markup.file)), ++read);
    checkPlays(where, shown, Markup);
    await page.waitForTimeout(300);
    check(shown.elements === start.elements && shown.images === start.images && dialogs.length === 0,
      `${where}: the page has ${shown.elements} elements, ${shown.images} images (at first ${start.elements} and ${start.images}) and showed the dialogs ${JSON.stringify(dialogs)}`);
  });
  checkErrors('hostile packs', errors);
  await close();
});
