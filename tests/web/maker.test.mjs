// The maker: its program loads only when the panel opens; a visitor's texts, message colours and
// logo make a pack that the preview plays refresh for refresh as intro-record plays the pack
// downloaded, as the copied link plays it in a fresh page and the downloaded page plays it from
// a file with the network off; faults show beside their fields while the preview keeps the last
// good pack; a clip is a video of the canvas at the refresh rate; hostile links leave the page
// working with nothing injected.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import pngjs from 'pngjs';
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { nativeReading, nativeRun, packFile, packFolder, source, work, writePacks } from './support/native.mjs';
import { Desktop, goTo, newPage, pageAddress, Viewports } from './support/page.mjs';

const Phone = Viewports.find((viewport) => viewport.name === 'phone-390x844');
const KeyScript = '150:Enter 260:3 300:Enter 420:Esc';
const introPack = () => process.env.INTRO_PACK;

// A logo of a few colours on a transparent ground, smaller than the logo's area.
function logoPng(width = 200, height = 80, noise = false) {
  const png = new pngjs.PNG({ width, height });
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 4;
      const inBar = y > 10 && y < 30, inDisc = (x - 140) ** 2 + (y - 50) ** 2 < 400;
      const colour = noise ? [(x * 37 + y * 91) % 256, (x * y) % 256, (x * 13 ^ y * 7) % 256, 255]
        : inBar ? [230, 60 + x, 30, 255] : inDisc ? [40, 90, 240, 255] : [0, 0, 0, 0];
      png.data.set(colour, o);
    }
  }
  return pngjs.PNG.sync.write(png);
}

test.beforeAll(() => {
  writePacks();
  fs.writeFileSync(path.join(work(), 'logo.png'), logoPng());
  fs.writeFileSync(path.join(work(), 'noise.png'), logoPng(250, 105, true));
});

const onPhone = (viewport) => !!viewport.touch;
const press = (viewport, locator) => (onPhone(viewport) ? locator.tap() : locator.click());

async function openMaker(page, viewport) {
  await press(viewport, page.getByRole('button', { name: 'Make your own' }));
  await page.waitForSelector('#maker-form:not([hidden])', { timeout: 30000 });
}

// Waits for the maker to settle on its last pack and the run of it to end: the run's digests and
// exit code, the pack it played and the pack the maker made.
async function madeRun(page) {
  await page.waitForFunction(() => !window.intro.makerBusy && window.intro.made > 0 &&
    window.intro.madeRead === window.intro.made && window.intro.ended, null, { timeout: 120000 });
  return page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests,
    pack: window.intro.pack, made: Array.from(window.intro.madePack) }));
}

function checkSameRun(where, run, native) {
  check(run.exitCode === native.exitCode, `${where}: exit code ${run.exitCode} in the page, ${native.exitCode} natively`);
  check(run.digests.length === native.digests.length,
    `${where}: ${run.digests.length} refreshes in the page, ${native.digests.length} natively`);
  const differing = native.digests.findIndex((value, i) => run.digests[i] !== value);
  check(differing < 0, `${where}: refresh ${differing + 1} differs from intro-record's`);
}

async function downloaded(page, button, file) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), button.click()]);
  await download.saveAs(file);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

// The files intro-pack gives back of a pack.
function unpacked(file) {
  const dir = `${file}.folder`;
  fs.rmSync(dir, { recursive: true, force: true });
  execFileSync(introPack(), ['--unpack', file, dir], { stdio: 'ignore' });
  return (name) => fs.readFileSync(path.join(dir, name));
}

test('the maker\'s program loads only when the panel opens; its menus offer the pack format\'s colours', async ({ browser, base }) => {
  const where = 'loading the maker';
  const { page, errors, close } = await newPage(browser, Desktop);
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 100, null, { timeout: 30000 });
  const program = (names) => names.filter((name) => /^\/(page\/maker_program\.js|maker\.js|maker\.wasm)$/.test(name));
  check(program(asked).length === 0, `${where}: the first visit asked for ${program(asked)}`);
  check(await page.locator('#maker').isHidden(), `${where}: the panel is open at first`);
  await openMaker(page, Desktop);
  check(program(asked).includes('/page/maker_program.js'), `${where}: opening the panel asked for ${program(asked)}`);
  // The names of tools/intro-pack/message_source.hpp's ColourNames, in order.
  const header = fs.readFileSync(path.join(source(), 'tools/intro-pack/message_source.hpp'), 'utf8');
  const names = [...header.matchAll(/\{\d+, "([a-z0-9-]+)"\}/g)].map((match) => match[1]);
  const offered = await page.locator('#maker-lines select').first().evaluate((select) => [...select.options].map((o) => o.value));
  check(names.length === 9 && names.every((name) => offered.includes(name)) && offered.slice(0, 9).join() === names.join(),
    `${where}: the colour menu offers ${offered}, the pack format names ${names}`);
  // The intro goes on unchanged while the panel is only opened.
  check(await page.evaluate(() => window.intro.runs) === 1, `${where}: opening the panel started the intro again`);
  checkErrors(where, errors);
  await close();
});

test('a maker that cannot load says so in one line, leaves the intro playing, and loads when opened again', async ({ browser, base }) => {
  const where = 'the maker missing';
  // Without the service worker, whose fetches the browser's routes do not see.
  const { page, errors, close } = await newPage(browser, Desktop, { serviceWorkers: 'block' });
  await page.route('**/maker.wasm', (route) => route.fulfill({ status: 404, body: '' }));
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 30, null, { timeout: 30000 });
  const toggle = page.getByRole('button', { name: 'Make your own' });
  await toggle.click();
  await page.waitForFunction(() => /could not load/.test(document.getElementById('maker-status').textContent), null, { timeout: 20000 });
  const said = await page.locator('#maker-status').textContent();
  check(said === 'The page could not load maker.wasm (404). The intro goes on as it was; close and open the panel to try again.' &&
    await page.locator('#maker-form').isHidden() && await page.evaluate(() => window.intro.running && window.intro.runs === 1),
  `${where}: the panel says "${said}"`);
  await page.unroute('**/maker.wasm');
  await toggle.click();
  await toggle.click();
  await page.waitForSelector('#maker-form:not([hidden])', { timeout: 30000 });
  checkErrors(where, errors, /maker\.wasm|404|Failed to load resource/);
  await close();
});

for (const viewport of [Phone, Desktop]) {
  test(`a visitor's intro on a ${viewport.name} screen: the preview, the pack, the link and the page`, async ({ browser, base }) => {
    const where = viewport.name;
    const { page, errors, close } = await newPage(browser, viewport, { permissions: ['clipboard-read', 'clipboard-write'] });
    await goTo(page, pageAddress(base, `clock=virtual&keys=${encodeURIComponent(KeyScript)}`));
    await openMaker(page, viewport);
    const scroll = 'WELCOME TO MY OWN intro, MADE IN THE PAGE...   ';
    await page.locator('#maker-title').fill('MY OWN');
    await page.locator('#maker-author').fill('A VISITOR');
    await press(viewport, page.locator('#maker-scroll'));
    await page.locator('#maker-scroll').fill('');
    await page.locator('#maker-scroll').pressSequentially(scroll, { delay: 5 });
    // The menu follows the part of the message where the cursor is: at the end of this one,
    // the part after {orange}, which it colours pink.
    const message = page.locator('#maker-lines input').first();
    await message.fill('HELLO {orange}WORLD');
    await press(viewport, message);
    await message.press('End');
    const menu = page.locator('#maker-lines select').first();
    check(await menu.inputValue() === 'orange', `${where}: the menu shows ${await menu.inputValue()} at the end of the message`);
    await menu.selectOption('pink');
    check(await message.inputValue() === 'HELLO {pink}WORLD', `${where}: the message reads ${await message.inputValue()}`);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 10000 }),
      press(viewport, page.getByRole('button', { name: 'Choose a picture…' }))]);
    await chooser.setFiles(path.join(work(), 'logo.png'));
    const run = await madeRun(page);
    check(run.pack && run.pack.title === 'MY OWN' && run.pack.author === 'A VISITOR',
      `${where}: the preview plays ${JSON.stringify(run.pack)}`);
    check(await page.locator('#intro-name').textContent() === 'MY OWN', `${where}: the heading does not name the pack`);

    // The pack downloaded is the one the preview plays, and holds what was typed and chosen.
    const pack = await downloaded(page, page.getByRole('button', { name: 'Download pack' }), packFile(`${viewport.name}.intropack`));
    check(pack.name === 'my-own.intropack', `${where}: the pack downloads as ${pack.name}`);
    check(Buffer.from(run.made).equals(pack.bytes), `${where}: the pack downloaded is not the one the preview plays`);
    const native = nativeRun(KeyScript, `${viewport.name}.intropack`);
    checkSameRun(`${where}, the preview`, run, native);
    const file = unpacked(packFile(`${viewport.name}.intropack`));
    check(file('scroll.txt').toString().includes(scroll.trim()), `${where}: the pack's scroll text is ${file('scroll.txt')}`);
    check(file('messages.txt').toString().split('\n')[0] === '{orange2}HELLO {pink}WORLD',
      `${where}: the pack's first message is ${file('messages.txt').toString().split('\n')[0]}`);
    const builtinLogo = unpacked(packFile('builtin.intropack'))('logo.png');
    check(!file('logo.png').equals(builtinLogo), `${where}: the pack has the built-in logo`);

    // The link, opened in a fresh page, plays the same refreshes.
    await press(viewport, page.getByRole('button', { name: 'Copy link' }));
    await page.waitForFunction(() => window.intro.makerLink !== '', null, { timeout: 10000 });
    const link = await page.evaluate(() => window.intro.makerLink);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    check(copied === link && link.startsWith(`${base}/index.html#intro=`) && link.length <= 8000,
      `${where}: the link is ${link.length} characters: ${link.slice(0, 80)}…, the clipboard has ${copied.slice(0, 80)}…`);
    const fresh = await newPage(browser, viewport);
    const [address, fragment] = link.split('#');
    await goTo(fresh.page, `${address}?test-hooks&clock=virtual&keys=${encodeURIComponent(KeyScript)}#${fragment}`);
    await fresh.page.waitForFunction(() => window.intro.ended && window.intro.pack !== null, null, { timeout: 120000 });
    const linked = await fresh.page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests,
      pack: window.intro.pack, line: window.intro.packLine }));
    check(linked.pack.title === 'MY OWN' && linked.line === '', `${where}: the link plays ${JSON.stringify(linked.pack)}, says "${linked.line}"`);
    checkSameRun(`${where}, the link`, linked, native);
    checkErrors(`${where}, the link`, fresh.errors);
    await fresh.close();

    // The page downloaded plays the same refreshes from a file, with the network off.
    const saved = path.join(work(), `${viewport.name}.html`);
    const one = await downloaded(page, page.getByRole('button', { name: 'Download page' }), saved);
    check(one.name === 'my-own.html', `${where}: the page downloads as ${one.name}`);
    const offline = await newPage(browser, viewport, { offline: true });
    const fetched = [];
    offline.page.on('request', (request) => { if (!/^(file|data|blob):/.test(request.url())) fetched.push(request.url()); });
    await goTo(offline.page, `file://${saved}?test-hooks&clock=virtual&keys=${encodeURIComponent(KeyScript)}`);
    await offline.page.waitForFunction(() => window.intro.ended && window.intro.pack !== null, null, { timeout: 120000 });
    const filed = await offline.page.evaluate(() => ({ exitCode: window.intro.exitCode, digests: window.intro.digests,
      pack: window.intro.pack, maker: !document.getElementById('maker-toggle').hidden }));
    check(filed.pack.title === 'MY OWN' && !filed.maker, `${where}: the page file plays ${JSON.stringify(filed.pack)}, maker shown: ${filed.maker}`);
    checkSameRun(`${where}, the page file`, filed, native);
    check(fetched.length === 0, `${where}: the page file asked for ${fetched}`);
    checkErrors(`${where}, the page file`, offline.errors);
    await offline.close();

    if (!onPhone(viewport)) await page.screenshot({ path: path.join(work(), `maker-${viewport.width}x${viewport.height}.png`) });
    checkErrors(where, errors);
    await close();
  });
}

test('faults show beside their fields in the pack maker\'s words, and the preview keeps the last good pack', async ({ browser, base }) => {
  const where = 'faults';
  const { page, errors, close } = await newPage(browser, Desktop);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
  await goTo(page, pageAddress(base));
  await openMaker(page, Desktop);
  const settled = () => page.waitForFunction(() => !window.intro.makerBusy && window.intro.made > 0 &&
    window.intro.madeRead === window.intro.made, null, { timeout: 20000 });
  // What is typed in the maker is the maker's: Escape in a text field, a letter in a menu.
  await page.locator('#maker-scroll').press('Escape');
  await page.locator('#maker-lines select').first().press('x');
  await page.waitForTimeout(200);
  const typed = await page.evaluate(() => ({ typed: window.intro.typed, running: window.intro.running }));
  check(typed.typed.length === 0 && typed.running, `${where}: keys typed in the maker reached the intro: ${JSON.stringify(typed)}`);
  await page.locator('#maker-scroll').fill('A GOOD TEXT');
  await settled();
  const faults = [
    { field: '#maker-scroll', value: '<b>CAF\u00c9 \u00e9</b>', says: '#fault-scroll',
      words: 'Line 1, column 7: "\u00c9" (U+00C9) is not in the font; the nearest it has: "E"' },
    { field: '#maker-lines li:nth-child(2) input', value: 'THIS LINE IS FAR TOO WIDE FOR THE PANEL', says: '#maker-lines li:nth-child(2) .fault',
      words: /^(Column \d+: )?39 characters take 585 pixels, 265 more than the panel's 320$/ },
    { field: '#maker-title', value: 'T'.repeat(65), says: '#fault-title', words: 'the title is 65 bytes of UTF-8, at most 64' },
  ];
  const state = () => page.evaluate(() => ({ runs: window.intro.runs, made: window.intro.made, pack: window.intro.pack }));
  for (const fault of faults) {
    const good = await state();
    await page.locator(fault.field).fill(fault.value);
    await page.waitForFunction((says) => !document.querySelector(says).hidden, fault.says, { timeout: 20000 });
    const shown = await page.locator(fault.says).evaluate((element) => ({ text: element.textContent, children: element.children.length }));
    const matches = typeof fault.words === 'string' ? shown.text === fault.words : fault.words.test(shown.text);
    check(matches && shown.children === 0, `${where}: ${fault.field} shows "${shown.text}" (${shown.children} elements)`);
    // The intro goes on with the last pack without a fault.
    await page.waitForTimeout(200);
    const during = await state();
    check(JSON.stringify(during) === JSON.stringify(good), `${where}: with a fault in ${fault.field} the page went from ${JSON.stringify(good)} to ${JSON.stringify(during)}`);
    await page.locator(fault.field).fill(fault.field === '#maker-title' ? 'GOOD' : fault.field === '#maker-scroll' ? 'A BETTER TEXT' : '{blue}FINE');
    await page.waitForFunction((says) => document.querySelector(says).hidden, fault.says, { timeout: 20000 });
    await settled();
    const after = await state();
    check(after.runs === good.runs + 1 && after.made === good.made + 1, `${where}: the correction of ${fault.field} went from ${JSON.stringify(good)} to ${JSON.stringify(after)}`);
  }
  check((await state()).pack.title === 'GOOD', `${where}: the pack plays as ${JSON.stringify((await state()).pack)}`);
  check(dialogs.length === 0, `${where}: dialogs ${dialogs}`);
  checkErrors(where, errors);
  await close();
});

test('a clip is a video of the canvas at 70 frames a second', async ({ browser, base }) => {
  const where = 'the clip';
  const { page, errors, close } = await newPage(browser, Desktop);
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 70, null, { timeout: 30000 });
  await openMaker(page, Desktop);
  check(!(await page.locator('#clip').isVisible()), `${where}: its progress line and Stop show before any recording`);
  const before = await page.evaluate(() => window.intro.pictures);
  await page.getByRole('button', { name: 'Record clip' }).click();
  await page.waitForFunction(() => !document.getElementById('clip').hidden, null, { timeout: 5000 });
  await page.waitForTimeout(4000);
  const line = await page.locator('#clip-text').textContent();
  check(/^Recording: \d+\.\d s, \d+ frames, \d+\.\d MB$/.test(line), `${where}: the progress line reads "${line}"`);
  const canvas = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const file = path.join(work(), 'clip.webm');
  const shown = await page.evaluate(() => window.intro.pictures) - before;
  const clip = await downloaded(page, page.getByRole('button', { name: 'Stop' }), file);
  check(/\.(webm|mp4)$/.test(clip.name), `${where}: the clip downloads as ${clip.name}`);
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'stream=codec_name,width,height:packet=pts_time', '-of', 'json', file], { encoding: 'utf8', maxBuffer: 16 << 20 }));
  const stream = probe.streams[0];
  check(['vp8', 'vp9', 'h264', 'av1'].includes(stream.codec_name) && stream.width === canvas[0] && stream.height === canvas[1],
    `${where}: ffprobe reads ${JSON.stringify(stream)}, the canvas is ${canvas}`);
  // The recorder stamps each frame with the time it took it, so the rate is the frames over
  // the time from the first to the last; the page shows 70 pictures a second.
  const times = probe.packets.map((packet) => Number(packet.pts_time)).sort((a, b) => a - b);
  const rate = (times.length - 1) / (times[times.length - 1] - times[0]);
  // The page shows up to 70 pictures a second, fewer on a loaded machine (the other real-time
  // tests take 35); the recorder takes nearly every one.
  check(rate >= 35 && rate <= 73, `${where}: ${times.length} frames at ${rate.toFixed(1)} a second`);
  check(times.length >= 0.9 * shown && times.length <= shown + 1, `${where}: ${times.length} frames of the ${shown} pictures shown while recording`);
  checkErrors(where, errors);
  await close();
});

// A pack of the native maker's, from files.
function nativePack(name, { title, author, scroll, messages }) {
  const dir = path.join(work(), `${name}-folder`);
  fs.rmSync(dir, { recursive: true, force: true });
  execFileSync(introPack(), ['--builtin', dir]);
  fs.writeFileSync(path.join(dir, 'pack.txt'), `title: ${title}\nauthor: ${author}\n`);
  fs.writeFileSync(path.join(dir, 'scroll.txt'), scroll);
  fs.writeFileSync(path.join(dir, 'messages.txt'), messages);
  execFileSync(introPack(), [dir, '-o', packFile(name)], { stdio: 'ignore' });
  return fs.readFileSync(packFile(name));
}

// The page's link of a pack, made by the page's own module.
function linkOf(page, pack) {
  return page.evaluate(async ([pack, builtin]) => {
    const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const { packLink } = await import('./page/share.js');
    return packLink(bytes(pack), bytes(builtin));
  }, [pack.toString('base64'), fs.readFileSync(packFile('builtin.intropack')).toString('base64')]);
}
const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

const Markup = { title: '<img src=x onerror=alert(1)>', author: '<script>alert(2)</script>' };
const Broken = "This link's intro could not be read: the link is cut short or damaged; the built-in intro plays.";

test('hostile links leave the page working, say so in one line and inject nothing', async ({ browser, base }) => {
  const markup = nativePack('markup-link.intropack', { ...Markup, scroll: '<SCRIPT>ALERT(3)</SCRIPT> <img src=x onerror=alert(4)>\n',
    messages: '{blue}<B>BOLD</B>\n{red}<SCRIPT>ALERT(5)\n' });
  const damaged = Buffer.from(markup);
  // The title's first character: the checksum no longer holds.
  damaged[25] ^= 0x40;
  fs.writeFileSync(packFile('damaged-link.intropack'), damaged);
  const maker = await newPage(browser, Desktop);
  await goTo(maker.page, pageAddress(base));
  const markupLink = await linkOf(maker.page, markup);
  const damagedLink = await linkOf(maker.page, damaged);
  await maker.close();
  const data = (link) => link.split('#intro=')[1];
  const cases = [
    { name: 'markup in every field', data: () => data(markupLink), plays: Markup },
    { name: 'truncated', data: () => data(markupLink).slice(0, data(markupLink).length >> 1), says: Broken },
    { name: 'empty', data: () => '', says: Broken },
    { name: 'markup in the fragment', data: () => '<img src=x onerror=alert(1)><script>alert(2)</script>', says: Broken },
    { name: 'huge', data: () => 'A'.repeat(1500000),
      says: "This link's intro cannot be played: the link is 1,500,000 characters long, more than any pack makes; the built-in intro plays." },
    { name: 'more than a pack when unpacked', data: () => base64url(zlib.deflateRawSync(Buffer.alloc(8 << 20))),
      says: "This link's intro cannot be played: it holds more than 1,048,576 bytes, the most a pack has; the built-in intro plays." },
    { name: 'a web page, compressed', data: () => base64url(zlib.deflateRawSync(Buffer.from('<!doctype html><script>alert(6)</script>'))),
      says: () => /^The pack from the link cannot be played: header, byte \d+: .+; the built-in intro plays\.$/ },
    { name: 'a damaged section', data: () => data(damagedLink),
      says: () => `The pack from the link cannot be played: ${nativeReading('damaged-link.intropack')}; the built-in intro plays.` },
  ];
  for (const hostile of cases) {
    const where = `link: ${hostile.name}`;
    await test.step(where, async () => {
      const { page, errors, close } = await newPage(browser, Desktop);
      const dialogs = [];
      page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
      await goTo(page, `${pageAddress(base)}#intro=${hostile.data()}`);
      await page.waitForFunction(() => window.intro.refresh >= 30 && window.intro.packsRead + (window.intro.packLine ? 1 : 0) > 0,
        null, { timeout: 30000 });
      await page.waitForTimeout(300);
      const shown = await page.evaluate(() => ({
        name: document.getElementById('intro-name').textContent, line: window.intro.packLine, pack: window.intro.pack,
        elements: document.getElementsByTagName('*').length, images: document.images.length,
        scripts: document.scripts.length, refresh: window.intro.refresh, running: window.intro.running,
      }));
      if (hostile.plays) {
        check(shown.pack && shown.pack.title === hostile.plays.title && shown.pack.author === hostile.plays.author &&
          shown.name === hostile.plays.title && shown.line === '', `${where}: the page shows ${JSON.stringify(shown)}`);
      } else {
        const says = typeof hostile.says === 'function' ? hostile.says() : hostile.says;
        const matches = typeof says === 'string' ? shown.line === says : says.test(shown.line);
        check(matches && shown.pack === null && shown.name === 'VGA intro',
          `${where}: the page shows ${JSON.stringify(shown)}, not the built-in intro and "${says}"`);
      }
      const fresh = await newPage(browser, Desktop);
      await goTo(fresh.page, pageAddress(base));
      const plain = await fresh.page.evaluate(() => ({ elements: document.getElementsByTagName('*').length,
        images: document.images.length, scripts: document.scripts.length }));
      await fresh.close();
      check(shown.elements === plain.elements && shown.images === plain.images && shown.scripts === plain.scripts &&
        dialogs.length === 0 && shown.running,
      `${where}: ${shown.elements} elements, ${shown.images} images, ${shown.scripts} scripts (a plain page has ${JSON.stringify(plain)}), dialogs ${dialogs}, running ${shown.running}`);
      checkErrors(where, errors);
      await close();
    });
  }
});

test('a link that the fragment changes to plays at once, and the built-in intro leaves it', async ({ browser, base }) => {
  const where = 'a link in the same page';
  const { page, errors, close } = await newPage(browser, Desktop);
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh >= 30, null, { timeout: 30000 });
  const link = await linkOf(page, nativePack('hash-link.intropack', { title: 'BY HASH', author: 'A TESTER',
    scroll: 'A LINK OPENED IN THE SAME PAGE\n', messages: '{pink}HASH\n' }));
  await page.evaluate((hash) => { location.hash = hash; }, '#' + link.split('#')[1]);
  await page.waitForFunction(() => window.intro.pack !== null && window.intro.runs === 2, null, { timeout: 20000 });
  check(await page.evaluate(() => window.intro.pack.title) === 'BY HASH', `${where}: it plays ${await page.evaluate(() => JSON.stringify(window.intro.pack))}`);
  await page.getByRole('button', { name: 'Built-in intro' }).click();
  await page.waitForFunction(() => window.intro.pack === null && window.intro.runs === 3, null, { timeout: 20000 });
  check(new URL(page.url()).hash === '', `${where}: back at the built-in intro the address is ${page.url()}`);
  checkErrors(where, errors);
  await close();
});

test('a texts-only intro fits a link; one whose logo does not is offered as a file', async ({ browser, base }) => {
  const where = 'long links';
  const { page, errors, close } = await newPage(browser, Desktop, { permissions: ['clipboard-read', 'clipboard-write'] });
  await goTo(page, pageAddress(base));
  await openMaker(page, Desktop);
  // 4,000 characters of words of random letters, which compress less than any prose.
  let seed = 12345, scroll = '';
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  while (scroll.length < 4000) {
    for (let n = 2 + Math.floor(next() * 8); n > 0; --n) scroll += String.fromCharCode(65 + Math.floor(next() * 26));
    scroll += next() < 0.1 ? '...   ' : ' ';
  }
  await page.locator('#maker-scroll').fill(scroll);
  await page.waitForFunction(() => window.intro.madeRead >= 1, null, { timeout: 20000 });
  await page.getByRole('button', { name: 'Copy link' }).click();
  await page.waitForFunction(() => window.intro.makerLink !== '', null, { timeout: 10000 });
  const link = await page.evaluate(() => window.intro.makerLink);
  check(link.length <= 8000, `${where}: a texts-only intro of ${scroll.length} characters makes a link of ${link.length}`);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: 'Choose a picture…' }).click()]);
  await chooser.setFiles(path.join(work(), 'noise.png'));
  await page.waitForFunction(() => window.intro.madeRead >= 2, null, { timeout: 20000 });
  await page.getByRole('button', { name: 'Copy link' }).click();
  await page.waitForFunction(() => /more than the 8,000/.test(document.getElementById('maker-share').textContent), null, { timeout: 10000 });
  const says = await page.locator('#maker-share').textContent();
  check(/^The link would be [\d,]+ characters, more than the 8,000 a link can safely have .*Download pack gives the file to send instead\.$/.test(says),
    `${where}: the page says "${says}"`);
  checkErrors(where, errors);
  await close();
});
