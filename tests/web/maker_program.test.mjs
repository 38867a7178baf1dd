// The page's pack maker (page/maker_program.js, maker.wasm): loaded only when asked; from the
// same sources the pack intro-pack makes, byte for byte, the examples' and the built-in intro's
// among them; pictures decoded as intro-pack reads PNGs, with WebGL and without; intro-pack's
// words for each fault, with its source and place; hostile sources refused, never a crash, and
// nothing of them taken as markup.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { check, checkErrors } from './support/checks.mjs';
import { test } from './support/fixtures.mjs';
import { introPack, source, work } from './support/native.mjs';
import { Desktop, goTo, newPage, pageAddress } from './support/page.mjs';

// --- PNG files, written here so that each kind of PNG is one line of a table ---

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
function chunk(type, data, crc = null) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc ?? crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
const Signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const Channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const Adam7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// A small generator of the same numbers on every run.
function numbers(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * below);
  };
}

// `sample(x, y)` gives a pixel's samples; every row gets a filter of the five, so a reader must
// undo each.
function pngFile({ width, height, colourType, depth = 8, sample, palette = null, trns = null, interlaced = false, seed = 1 }) {
  const random = numbers(seed);
  const bpp = Math.max(1, (Channels[colourType] * depth) >> 3);
  const packRow = (xs, y) => {
    const samples = xs.flatMap((x) => sample(x, y));
    if (depth === 16) return Buffer.from(samples.flatMap((s) => [s >> 8, s & 0xff]));
    if (depth === 8) return Buffer.from(samples);
    const out = Buffer.alloc(Math.ceil((samples.length * depth) / 8));
    samples.forEach((s, i) => { out[(i * depth) >> 3] |= s << (8 - depth - ((i * depth) & 7)); });
    return out;
  };
  const filtered = (rows) => {
    const parts = [];
    let previous = Buffer.alloc(rows.length ? rows[0].length : 0);
    for (const row of rows) {
      const filter = random(5), out = Buffer.alloc(row.length + 1);
      out[0] = filter;
      for (let i = 0; i < row.length; ++i) {
        const a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
        out[i + 1] = (row[i] - predicted) & 0xff;
      }
      parts.push(out);
      previous = row;
    }
    return parts;
  };
  const range = (from, to, step) => Array.from({ length: Math.max(0, Math.ceil((to - from) / step)) }, (_, i) => from + i * step);
  const passes = interlaced ? Adam7 : [[0, 0, 1, 1]];
  const data = passes.flatMap(([x0, y0, dx, dy]) => {
    const xs = range(x0, width, dx);
    return xs.length ? filtered(range(y0, height, dy).map((y) => packRow(xs, y))) : [];
  });
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([depth, colourType, 0, 0, interlaced ? 1 : 0], 8);
  return Buffer.concat([Signature, chunk('IHDR', header), ...(palette ? [chunk('PLTE', palette)] : []),
    ...(trns ? [chunk('tRNS', trns)] : []), chunk('IDAT', zlib.deflateSync(Buffer.concat(data))), chunk('IEND', Buffer.alloc(0))]);
}

// --- Folders for intro-pack, and its answers ---

const folders = () => path.join(work(), 'folders');
// A new empty folder under folders(); each test's worker may be a new one, so the names are
// the file system's.
function newFolder() {
  fs.mkdirSync(folders(), { recursive: true });
  return fs.mkdtempSync(path.join(folders(), 'pack-'));
}

// The built-in intro's folder, as intro-pack --builtin writes it, with `files` in place of its
// own (a file's contents, or null to remove it).
function folderWith(files = {}) {
  const folder = newFolder();
  check(introPack('--builtin', folder).exitCode === 0, 'intro-pack --builtin failed');
  for (const [name, contents] of Object.entries(files)) {
    if (contents === null) fs.rmSync(path.join(folder, name));
    else fs.writeFileSync(path.join(folder, name), contents);
  }
  return folder;
}
function copyOf(folder) {
  const copy = newFolder();
  fs.cpSync(folder, copy, { recursive: true });
  return copy;
}

// intro-pack's pack of a folder, or its line of refusal after "intro-pack: FOLDER/".
function nativePack(folder) {
  const out = `${folder}.intropack`;
  const run = introPack(folder, '-o', out);
  const notes = run.err.split('\n').filter((line) => line.startsWith('intro-pack: note: '))
    .map((line) => line.slice(`intro-pack: note: ${folder}/`.length));
  if (run.exitCode !== 0) {
    const line = run.err.trim().replace(/^intro-pack: /, '');
    return { fault: line.startsWith(`${folder}/`) ? line.slice(folder.length + 1) : line };
  }
  return { pack: fs.readFileSync(out), notes, summary: run.out.trim().replace(/^wrote \S+, \d+ bytes: /, '') };
}

// A folder's texts as the maker's fields hold them.
function textsOf(folder) {
  const read = (name) => fs.readFileSync(path.join(folder, name), 'utf8');
  const line = (key) => (new RegExp(`^${key}:(.*)$`, 'm').exec(read('pack.txt')) || [null, ''])[1].trim();
  return {
    title: line('title'), author: line('author'), scroll: read('scroll.txt'), messages: read('messages.txt'),
    font: fs.existsSync(path.join(folder, 'font.txt')) ? read('font.txt') : null,
  };
}

// intro-pack's words for a fault where the page shows them beside a source: its file (a title's
// and an author's is pack.txt, whose line the page does not have), line, column and words.
const FileOf = { scroll: 'scroll.txt', messages: 'messages.txt', font: 'font.txt', logo: 'logo.png' };
function shownFault(fault) {
  if (!fault) return 'no fault';
  const place = (fault.line ? `:${fault.line}` : '') + (fault.column ? `:${fault.column}` : '');
  if (fault.source === 'title' || fault.source === 'author') return `pack.txt:LINE${fault.column ? `:${fault.column}` : ''}: ${fault.message}`;
  return `${FileOf[fault.source] || fault.source}${place}: ${fault.message}`;
}
const nativeShown = (line) => line.replace(/^pack\.txt:\d+/, 'pack.txt:LINE');

// --- The page ---

const base64 = (bytes) => Buffer.from(bytes).toString('base64');

// The page with the maker loaded and its helpers: window.maker, window.makerModule, and
// fromBase64 / toBase64 for bytes on their way in and out.
async function openMaker(browser, base, { noWebGL = false } = {}) {
  const opened = await newPage(browser, Desktop);
  if (noWebGL) {
    await opened.page.addInitScript(() => {
      for (const kind of [window.HTMLCanvasElement, window.OffscreenCanvas].filter(Boolean)) {
        const getContext = kind.prototype.getContext;
        kind.prototype.getContext = function (type, ...rest) {
          return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
        };
      }
    });
  }
  await goTo(opened.page, pageAddress(base));
  await opened.page.evaluate(async () => {
    window.fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    window.toBase64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    window.makerModule = await import('./page/maker_program.js');
    window.maker = await window.makerModule.loadMakerProgram();
  });
  return opened;
}

// The page's pack of the texts and a logo file (null: the built-in logo): { pack, notes,
// summary } or { fault }, its first fault as intro-pack shows it.
function pagePack(page, texts, logo = null) {
  return page.evaluate(async ({ texts, logo }) => {
    let picture = null;
    if (logo !== null) {
      picture = await window.makerModule.decodeLogo(window.fromBase64(logo), 'image/png');
      if (picture.faults) return { faults: picture.faults };
    }
    const made = window.maker.makePack({ ...texts, logo: picture });
    if (!made.ok) return { faults: made.faults };
    return { pack: window.toBase64(made.pack), notes: made.notes, summary: made.summary };
  }, { texts, logo: logo === null ? null : base64(logo) });
}

function checkSamePack(where, got, native) {
  if (native.fault) {
    check(got.faults && nativeShown(native.fault) === shownFault(got.faults[0]),
      `${where}: intro-pack says "${native.fault}", the page ${JSON.stringify(got.faults || 'makes a pack')}`);
    return;
  }
  if (!check(got.pack, `${where}: intro-pack makes a pack, the page says ${JSON.stringify(got.faults)}`)) return;
  check(Buffer.from(got.pack, 'base64').equals(native.pack),
    `${where}: the page's pack of ${Buffer.from(got.pack, 'base64').length} bytes is not intro-pack's of ${native.pack.length}`);
  check(JSON.stringify(got.notes) === JSON.stringify(native.notes),
    `${where}: the page notes ${JSON.stringify(got.notes)}, intro-pack ${JSON.stringify(native.notes)}`);
  check(got.summary === native.summary, `${where}: the page sums up "${got.summary}", intro-pack "${native.summary}"`);
}

test('the maker program loads only when asked, and once', async ({ browser, base }) => {
  const { page, errors, close } = await newPage(browser, Desktop);
  const asked = [];
  page.context().on('request', (request) => asked.push(new URL(request.url()).pathname));
  await goTo(page, pageAddress(base));
  await page.waitForFunction(() => window.intro.refresh > 140, null, { timeout: 30000 });
  // The program, at the site's root: page/maker.js is the panel's own module.
  const maker = () => asked.filter((name) => /^\/maker\.(js|wasm)$/.test(name));
  check(maker().length === 0, `the first visit asked for ${maker().join(', ')}`);
  const once = await page.evaluate(async () => {
    const { loadMakerProgram } = await import('./page/maker_program.js');
    const [a, b] = await Promise.all([loadMakerProgram(), loadMakerProgram()]);
    return a === b && a === await loadMakerProgram() && typeof a.makePack === 'function';
  });
  check(once, 'loadMakerProgram gives another maker when asked again');
  check(JSON.stringify(maker().sort()) === JSON.stringify(['/maker.js', '/maker.wasm']),
    `the maker asked for ${maker().join(', ')}`);
  checkErrors('loading the maker', errors);
  await close();
});

// Offline, say: the maker says it could not load, and tries again when asked again.
test('a maker program that cannot load says so, and is asked for again', async ({ browser, base }) => {
  const { page, close } = await newPage(browser, Desktop);
  const asked = [];
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  // The server's variant without the .wasm files.
  await page.goto(`${base}/nowasm/index.html`);
  const outcomes = await page.evaluate(async () => {
    const { loadMakerProgram } = await import('./page/maker_program.js');
    const outcome = () => loadMakerProgram().then(() => 'loaded', (error) => (error instanceof Error ? error.message : `thrown ${error}`));
    return [await outcome(), await outcome()];
  });
  check(JSON.stringify(outcomes) === JSON.stringify(Array(2).fill('The page could not load maker.wasm (404).')),
    `without maker.wasm loadMakerProgram gives ${JSON.stringify(outcomes)}`);
  check(asked.filter((name) => name.endsWith('/maker.wasm')).length === 2, `maker.wasm was asked for ${asked.filter((name) => name.endsWith('/maker.wasm')).length} times`);
  await close();
});

test('the examples and the built-in intro make intro-pack\'s packs, and their packs their sources', async ({ browser, base }) => {
  const { page, errors, close } = await openMaker(browser, base);
  for (const name of ['lowtide', 'ember']) {
    const folder = copyOf(path.join(source(), 'examples', name));
    const native = nativePack(folder);
    checkSamePack(name, await pagePack(page, textsOf(folder), fs.readFileSync(path.join(folder, 'logo.png'))), native);
    // The pack's sources are those intro-pack --unpack writes, and make the same pack again.
    const unpacked = path.join(newFolder(), 'unpacked');
    check(introPack('--unpack', `${folder}.intropack`, unpacked).exitCode === 0, `${name}: intro-pack --unpack failed`);
    const back = await page.evaluate(({ pack }) => {
      const sources = window.maker.sourcesOf(window.fromBase64(pack));
      if (sources.faults) return sources;
      const again = window.maker.makePack(sources);
      return { ...sources, logo: { width: sources.logo.width, height: sources.logo.height },
        again: again.ok ? window.toBase64(again.pack) : again.faults };
    }, { pack: base64(native.pack) });
    const texts = textsOf(unpacked);
    for (const field of ['title', 'author', 'scroll', 'messages', 'font']) {
      check(back[field] === texts[field], `${name}: sourcesOf gives the ${field} ${JSON.stringify(back[field])}, --unpack ${JSON.stringify(texts[field])}`);
    }
    check(back.logo && back.logo.width === 250 && back.logo.height === 105, `${name}: sourcesOf gives the logo ${JSON.stringify(back.logo)}`);
    check(typeof back.again === 'string' && Buffer.from(back.again, 'base64').equals(native.pack),
      `${name}: the pack's own sources make another pack: ${JSON.stringify(back.again).slice(0, 200)}`);
  }

  const builtin = folderWith();
  const native = nativePack(builtin);
  const sources = await page.evaluate(() => window.maker.builtinSources());
  const texts = textsOf(builtin);
  for (const field of ['title', 'author', 'scroll', 'messages']) {
    check(sources[field] === texts[field],
      `builtinSources gives the ${field} ${JSON.stringify(sources[field]).slice(0, 80)}, --builtin ${JSON.stringify(texts[field]).slice(0, 80)}`);
  }
  check(sources.font === null && sources.logo === null, 'builtinSources gives a font or a logo');
  checkSamePack('the built-in sources', await pagePack(page, sources), native);
  // The built-in logo as a file keeps its palette entries, and so is the built-in picture.
  checkSamePack('the built-in sources with the built-in logo.png', await pagePack(page, sources, fs.readFileSync(path.join(builtin, 'logo.png'))), native);
  checkErrors('the examples', errors);
  await close();
});

// PNGs of every kind, read as libpng reads them for intro-pack: the same pack from the page.
const Pictures = [
  { name: 'RGB, many colours', png: () => {
    const random = numbers(3);
    return pngFile({ width: 250, height: 105, colourType: 2, sample: () => [random(256), random(256), random(256)] });
  } },
  { name: 'RGBA with transparency', png: () => pngFile({ width: 120, height: 60, colourType: 6,
    sample: (x, y) => [x * 2, y * 4, 255 - x, y < 10 ? 0 : y < 30 ? (x * 7) & 255 : 255] }) },
  { name: 'indexed with tRNS', png: () => {
    const random = numbers(5);
    const palette = Buffer.from(Array.from({ length: 768 }, () => random(256)));
    const trns = Buffer.from(Array.from({ length: 100 }, () => random(256)));
    return pngFile({ width: 90, height: 40, colourType: 3, palette, trns, sample: () => [random(256)] });
  } },
  { name: 'indexed in the logo\'s palette entries', png: () => {
    const random = numbers(7);
    const palette = Buffer.from(Array.from({ length: 768 }, (_, i) => (i < 3 ? 0 : random(256))));
    return pngFile({ width: 200, height: 80, colourType: 3, palette, sample: () => [random(3) === 0 ? 0 : 146 + random(60)] });
  } },
  { name: 'indexed of 4 bits, interlaced', png: () => {
    const random = numbers(9);
    const palette = Buffer.from(Array.from({ length: 48 }, () => random(256)));
    return pngFile({ width: 77, height: 33, colourType: 3, depth: 4, palette, interlaced: true, sample: () => [random(16)] });
  } },
  { name: 'RGBA of 16 bits, interlaced', png: () => {
    const random = numbers(11);
    return pngFile({ width: 61, height: 37, colourType: 6, depth: 16, interlaced: true,
      sample: () => [random(65536), random(65536), random(65536), random(65536)] });
  } },
  { name: 'RGB of 16 bits with a transparent colour', png: () => {
    const random = numbers(13);
    return pngFile({ width: 50, height: 20, colourType: 2, depth: 16, trns: Buffer.from([0, 1, 0, 2, 0, 3]),
      sample: () => (random(4) === 0 ? [1, 2, 3] : [random(65536), random(65536), random(65536)]) });
  } },
  { name: 'grey of 2 bits', png: () => {
    const random = numbers(15);
    return pngFile({ width: 100, height: 30, colourType: 0, depth: 2, sample: () => [random(4)] });
  } },
  { name: 'grey and alpha', png: () => pngFile({ width: 64, height: 64, colourType: 4, sample: (x, y) => [x * 4, y * 4] }) },
];

for (const webgl of [true, false]) {
  test(`pictures make intro-pack's packs, ${webgl ? 'read back through WebGL' : 'without WebGL'}`, async ({ browser, base }) => {
    const { page, errors, close } = await openMaker(browser, base, { noWebGL: !webgl });
    if (!webgl) {
      check(await page.evaluate(() => !new OffscreenCanvas(1, 1).getContext('webgl2') && !document.createElement('canvas').getContext('webgl')),
        'the page has WebGL all the same');
    }
    const sources = await page.evaluate(() => window.maker.builtinSources());
    for (const picture of Pictures) {
      const png = picture.png();
      const native = nativePack(folderWith({ 'logo.png': png }));
      check(!native.fault, `${picture.name}: intro-pack refuses it: ${native.fault}`);
      checkSamePack(picture.name, await pagePack(page, sources, png), native);
    }
    checkErrors('pictures', errors);
    await close();
  });
}

test('pictures the browser decodes besides PNG, up to the logo\'s size', async ({ browser, base }) => {
  const { page, errors, close } = await openMaker(browser, base);
  const results = await page.evaluate(async () => {
    const picture = async (width, height, type) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d');
      const gradient = context.createLinearGradient(0, 0, width, height);
      gradient.addColorStop(0, '#f80');
      gradient.addColorStop(1, '#04c');
      context.fillStyle = gradient;
      context.fillRect(0, 0, width, height);
      const blob = await canvas.convertToBlob({ type, quality: 0.9 });
      return new Uint8Array(await blob.arrayBuffer());
    };
    const out = [];
    for (const [width, height, type] of [[100, 50, 'image/jpeg'], [100, 50, 'image/webp'], [400, 300, 'image/jpeg']]) {
      const logo = await window.makerModule.decodeLogo(await picture(width, height, type), type);
      if (logo.faults) {
        out.push({ width, height, type, faults: logo.faults });
        continue;
      }
      const made = window.maker.makePack({ ...window.maker.builtinSources(), logo });
      out.push({ width, height, type, decoded: [logo.width, logo.height, logo.rgba.length], ok: made.ok, notes: made.notes });
    }
    return out;
  });
  for (const r of results.slice(0, 2)) {
    check(r.ok && JSON.stringify(r.decoded) === JSON.stringify([r.width, r.height, r.width * r.height * 4]) &&
      r.notes.includes(`logo.png: ${r.width} x ${r.height} pixels, centred in the 250 x 105 of the logo`),
    `${r.type}: ${JSON.stringify(r)}`);
  }
  const large = results[2];
  check(large.faults && large.faults.length === 1 && large.faults[0].source === 'logo' &&
    large.faults[0].message === '400 x 300 pixels, larger than 250 x 105', `a large JPEG: ${JSON.stringify(large)}`);
  checkErrors('other pictures', errors);
  await close();
});

// Each fault in intro-pack's words, beside its source, with its place.
const Truncated = pngFile({ width: 20, height: 10, colourType: 2, sample: () => [1, 2, 3] });
const FaultCases = [
  { name: 'a character outside the font', files: { 'scroll.txt': 'WELCOME TO THE CAF\u00c9!\n' } },
  { name: 'control bytes in the scroll text', files: { 'scroll.txt': 'A\x1b]0;X\x07\n' } },
  { name: 'a message too wide', files: { 'messages.txt': '{blue}HI\n{red}THIS ONE IS FAR TOO WIDE\n' } },
  { name: 'a colour that is none', files: { 'messages.txt': '{blue}HI\n{blue}A{purple}B\n' } },
  { name: 'a tab in the title', files: { 'pack.txt': 'title: A\tB\n' }, texts: { title: 'A\tB' } },
  { name: 'an author too long', files: { 'pack.txt': `author: ${'X'.repeat(65)}\n` }, texts: { author: 'X'.repeat(65) } },
  { name: 'a font cut short', files: { 'font.txt': 'glyph 32\n' } },
  { name: 'a logo larger than the area', files: { 'logo.png': pngFile({ width: 300, height: 120, colourType: 2, sample: () => [9, 9, 9] }) } },
  { name: 'a PNG header of 100000 x 100000', files: { 'logo.png': Buffer.concat([Signature,
    chunk('IHDR', Buffer.from([0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0])), chunk('IDAT', zlib.deflateSync(Buffer.alloc(64))), chunk('IEND', Buffer.alloc(0))]) } },
  { name: 'a PNG whose data fails its CRC', files: { 'logo.png': (() => {
    const png = Buffer.from(Truncated);
    png[png.length - 16] ^= 1;
    return png;
  })() } },
  { name: 'a PNG cut short', files: { 'logo.png': Truncated.subarray(0, 60) } },
  { name: 'a file that is no PNG', files: { 'logo.png': Buffer.from('GIF89a is not what it says') } },
];

test('faults in intro-pack\'s words, each of its source and place', async ({ browser, base }) => {
  const { page, errors, close } = await openMaker(browser, base);
  const sources = await page.evaluate(() => window.maker.builtinSources());
  for (const fault of FaultCases) {
    const folder = folderWith(fault.files);
    const native = nativePack(folder);
    check(native.fault, `${fault.name}: intro-pack makes a pack`);
    const texts = { ...sources, ...(fault.texts || {}) };
    for (const [name, file] of [['scroll', 'scroll.txt'], ['messages', 'messages.txt'], ['font', 'font.txt']]) {
      if (fault.files[file] !== undefined) texts[name] = String(fault.files[file]);
    }
    const logo = fault.files['logo.png'] !== undefined ? fault.files['logo.png'] : null;
    const got = await pagePack(page, texts, logo);
    checkSamePack(fault.name, got, native);
    check(got.faults && got.faults.every((f) => Object.keys(f).sort().join() === 'column,line,message,source'),
      `${fault.name}: the faults are ${JSON.stringify(got.faults)}`);
  }
  checkErrors('faults', errors);
  await close();
});

test('hostile sources give faults or plain data, never a crash or markup', async ({ browser, base }) => {
  const { page, errors, close } = await openMaker(browser, base);
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
  const markup = {
    title: '<img src=x onerror="window.hacked=1">', author: '<script>window.hacked=2</script>',
    scroll: '<SCRIPT>WINDOW.HACKED=3</SCRIPT> <B>BOLD</B> & "QUOTES"', messages: '{blue}<B>HI</B>\n{red}"&AMP;"\n',
  };
  const r = await page.evaluate(async (markup) => {
    const maker = window.maker, { decodeLogo } = window.makerModule;
    const builtin = maker.builtinSources();
    const elements = document.getElementsByTagName('*').length;
    const out = {};
    const firstFault = (made) => (made.faults ? made.faults[0] : null);
    const huge = 'A'.repeat(5 << 20);
    for (const field of ['title', 'author', 'scroll', 'messages', 'font']) {
      out[`huge ${field}`] = firstFault(maker.makePack({ ...builtin, [field]: huge }));
    }
    out['control bytes in the title'] = firstFault(maker.makePack({ ...builtin, title: 'A\u0000B' }));
    out['control bytes in a message'] = firstFault(maker.makePack({ ...builtin, messages: '{blue}\u001b[31mRED\n' }));
    out['a lone surrogate in the scroll text'] = firstFault(maker.makePack({ ...builtin, scroll: 'A\ud800B' }));
    // Markup is text like any other: packed as it is, given back as it was.
    const made = maker.makePack({ ...builtin, ...markup });
    const back = made.ok ? maker.sourcesOf(made.pack) : made;
    out.markup = { ok: made.ok, faults: made.faults, back: back.faults ? back : { title: back.title, author: back.author, scroll: back.scroll, messages: back.messages } };
    // Logos: damaged files, and objects that no decoder gives.
    const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    const noise = new Uint8Array(5000).map((_, i) => (i * 7919) & 255);
    noise.set(pngSignature);
    out['a PNG of noise'] = await decodeLogo(noise, 'image/png');
    out['no bytes'] = await decodeLogo(new Uint8Array(0), 'image/png');
    out['not bytes'] = await decodeLogo('logo.png', 'image/png');
    const logo = (picture) => firstFault(maker.makePack({ ...builtin, logo: picture }));
    out['a logo of negative size'] = logo({ width: -5, height: 10, rgba: new Uint8Array(200) });
    out['a logo wider than its pixels'] = logo({ width: 1e12, height: 5, rgba: new Uint8Array(20) });
    out['a logo short of pixels'] = logo({ width: 10, height: 10, rgba: new Uint8Array(3) });
    out['a logo of half pixels'] = logo({ width: 2.5, height: 2, rgba: new Uint8Array(20) });
    out['a palette of 1000 entries'] = logo({ width: 2, height: 1, rgba: new Uint8Array(8),
      indexed: { indices: new Uint8Array(2), palette: new Uint8Array(4000) } });
    // Packs: damaged, cut short, none.
    const pack = maker.makePack(builtin).pack;
    const damaged = pack.slice();
    damaged[200] ^= 1;
    out['a damaged pack'] = maker.sourcesOf(damaged);
    out['a pack cut short'] = maker.sourcesOf(pack.subarray(0, 100));
    out['no pack'] = maker.sourcesOf(new Uint8Array(0));
    out['a string for a pack'] = maker.sourcesOf('pack');
    out.after = maker.makePack(builtin).ok && maker.builtinSources().title === 'HORIZON';
    out.hacked = window.hacked;
    out.elements = document.getElementsByTagName('*').length - elements;
    return out;
  }, markup);

  const Limit = 'more than 1048576 bytes, more than a pack holds';
  for (const field of ['title', 'author', 'scroll', 'messages', 'font']) {
    const fault = r[`huge ${field}`];
    check(fault && fault.source === field && fault.message === Limit, `a huge ${field}: ${JSON.stringify(fault)}`);
  }
  const expected = {
    'control bytes in the title': { source: 'title', line: 1, column: 0, message: 'the title holds the control character U+0000, a control character' },
    'control bytes in a message': { source: 'messages', line: 1, column: 7, message: 'the control character U+001B is not in the font (it has the space and the characters "!" to "a", capitals only)' },
    'a lone surrogate in the scroll text': { source: 'scroll', line: 1, column: 2, message: 'the invisible character U+FFFD is not in the font (it has the space and the characters "!" to "`"; small letters show as highlighted capitals)' },
  };
  for (const [name, fault] of Object.entries(expected)) {
    check(JSON.stringify(r[name]) === JSON.stringify(fault), `${name}: ${JSON.stringify(r[name])}`);
  }
  // A scroll text comes back as scroll.txt holds it, its line ended.
  check(r.markup.ok && JSON.stringify(r.markup.back) === JSON.stringify({ ...markup, scroll: `${markup.scroll}\n` }),
    `markup in the sources: ${JSON.stringify(r.markup)}`);
  for (const name of ['a PNG of noise', 'no bytes', 'not bytes']) {
    const f = r[name].faults;
    check(f && f.length === 1 && f[0].source === 'logo' && !r[name].rgba, `${name}: ${JSON.stringify(r[name])}`);
  }
  for (const name of ['a logo of negative size', 'a logo wider than its pixels', 'a logo short of pixels', 'a logo of half pixels', 'a palette of 1000 entries']) {
    check(r[name] && r[name].source === 'logo', `${name}: ${JSON.stringify(r[name])}`);
  }
  for (const name of ['a damaged pack', 'a pack cut short', 'no pack', 'a string for a pack']) {
    const f = r[name].faults;
    check(f && f.length === 1 && f[0].source === 'pack' && r[name].title === undefined, `${name}: ${JSON.stringify(r[name])}`);
  }
  check(r.after, 'the maker does not work after the hostile sources');
  check(r.hacked === undefined && dialogs.length === 0 && r.elements === 0,
    `the sources ran as script or markup: ${JSON.stringify({ hacked: r.hacked, dialogs, elements: r.elements })}`);
  checkErrors('hostile sources', errors);
  await close();
});
