// The maker's program for the page's tests where the site has none of its own (page/
// maker_program.js): the same functions, answered by the native intro-pack through the tests'
// server, so that what the page makes is what the tool makes of the same files.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import pngjs from 'pngjs';
import { site, work } from './native.mjs';

const introPack = () => path.join(path.dirname(path.dirname(path.resolve(process.env.INTRO_RECORD))), 'intro-pack', 'intro-pack');

// The page's side: maker_program.js's functions, asking the server.
const PageSide = `
const b64 = (bytes) => { let s = ''; for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000)); return btoa(s); };
const unb64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
async function ask(what, body) {
  const response = await fetch('/maker-stub/' + what, { method: 'POST', body: JSON.stringify(body) });
  const answer = await response.json();
  if (answer.logo) answer.logo.rgba = unb64(answer.logo.rgba);
  if (answer.pack) answer.pack = unb64(answer.pack);
  return answer;
}
export async function loadMakerProgram() {
  return {
    builtinSources: () => ask('builtin', {}),
    sourcesOf: (pack) => ask('unpack', { pack: b64(pack) }),
    makePack: (sources) => ask('make', { ...sources, logo: sources.logo && { ...sources.logo, rgba: b64(sources.logo.rgba) } }),
  };
}
export async function decodeLogo(bytes, type) {
  const bitmap = await createImageBitmap(new Blob([bytes], { type }), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  return { width: bitmap.width, height: bitmap.height, rgba: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
}
`;

let folders = 0;
const newFolder = () => {
  const dir = path.join(work(), 'maker-stub', String(++folders));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.dirname(dir), { recursive: true });
  return dir;
};
const toPng = (logo) => {
  const png = new pngjs.PNG({ width: logo.width, height: logo.height });
  Buffer.from(logo.rgba, 'base64').copy(png.data);
  return pngjs.PNG.sync.write(png);
};
function sourcesOf(dir) {
  const meta = fs.readFileSync(path.join(dir, 'pack.txt'), 'utf8');
  const field = (name) => (new RegExp(`^${name}: ?(.*)$`, 'm').exec(meta) || ['', ''])[1];
  const read = (name) => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name), 'utf8') : null);
  return { title: field('title'), author: field('author'), scroll: read('scroll.txt'), messages: read('messages.txt'),
    font: read('font.txt'), logo: null };
}
// intro-pack's faults, "intro-pack: FILE:LINE[:COLUMN]: MESSAGE".
function faults(text) {
  return text.split('\n').filter((line) => line.startsWith('intro-pack: ') && !line.startsWith('intro-pack: note: ')).map((line) => {
    const [, file, at, column, message] = /^intro-pack: .*\/(pack|scroll|messages|logo|font)\.(?:txt|png)(?::(\d+))?(?::(\d+))?: (.*)$/.exec(line) ||
      [null, 'scroll', null, null, line.slice(12)];
    const source = { pack: /^the author/.test(message) ? 'author' : 'title', scroll: 'scroll', messages: 'messages', logo: 'logo',
      font: 'font' }[file] || 'scroll';
    return { source, line: at && source !== 'title' && source !== 'author' ? Number(at) : 0, column: column ? Number(column) : 0, message };
  });
}

const answers = {
  builtin() {
    const dir = newFolder();
    execFileSync(introPack(), ['--builtin', dir]);
    return sourcesOf(dir);
  },
  unpack({ pack }) {
    const dir = newFolder();
    fs.mkdirSync(dir, { recursive: true });
    const file = path.join(dir, 'in.intropack');
    fs.writeFileSync(file, Buffer.from(pack, 'base64'));
    try {
      execFileSync(introPack(), ['--unpack', file, path.join(dir, 'out')], { stdio: 'pipe' });
    } catch (error) {
      return { faults: faults(String(error.stderr)) };
    }
    const sources = sourcesOf(path.join(dir, 'out'));
    const png = pngjs.PNG.sync.read(fs.readFileSync(path.join(dir, 'out', 'logo.png')));
    return { ...sources, logo: { width: png.width, height: png.height, rgba: png.data.toString('base64') } };
  },
  make(sources) {
    const dir = newFolder();
    execFileSync(introPack(), ['--builtin', dir]);
    fs.writeFileSync(path.join(dir, 'pack.txt'), `title: ${sources.title}\nauthor: ${sources.author}\n`);
    fs.writeFileSync(path.join(dir, 'scroll.txt'), sources.scroll);
    fs.writeFileSync(path.join(dir, 'messages.txt'), sources.messages);
    if (sources.font !== null) fs.writeFileSync(path.join(dir, 'font.txt'), sources.font);
    if (sources.logo) fs.writeFileSync(path.join(dir, 'logo.png'), toPng(sources.logo));
    const out = path.join(path.dirname(dir), `${path.basename(dir)}.intropack`);
    try {
      const said = execFileSync(introPack(), [dir, '-o', out], { stdio: 'pipe', encoding: 'utf8' });
      // intro-pack's line less the file it wrote.
      return { ok: true, pack: fs.readFileSync(out).toString('base64'), notes: [], summary: said.trim().replace(/^wrote .*?, (?=\d+ bytes)/, '') };
    } catch (error) {
      return { ok: false, faults: faults(String(error.stderr)) };
    }
  },
};

// The server's part: page/maker_program.js where the site has none, and the answers.
export function makerStub(request, response, name) {
  if (name === '/page/maker_program.js' && !fs.existsSync(path.join(site(), 'page', 'maker_program.js'))) {
    response.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-store' }).end(PageSide);
    return true;
  }
  const what = /^\/maker-stub\/([a-z]+)$/.exec(name);
  if (!what || !answers[what[1]]) return false;
  const parts = [];
  request.on('data', (part) => parts.push(part));
  request.on('end', () => {
    let answer;
    try {
      answer = answers[what[1]](JSON.parse(Buffer.concat(parts).toString('utf8')));
    } catch (error) {
      response.writeHead(500).end(String(error));
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer));
  });
  return true;
}
