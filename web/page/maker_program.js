// The maker panel's pack maker: intro-pack's own making of a pack from its sources, in a small
// program of its own (maker.js and maker.wasm, web/maker_program.cpp) that loads only when the
// maker opens, so the same sources make the same pack on the page and with intro-pack. And the
// logo as intro-pack reads a PNG, from the browser's own decoder.
//
//   loadMakerProgram() -> maker, once; its calls are synchronous:
//     maker.builtinSources()   the built-in intro's sources, as intro-pack --builtin writes them
//     maker.sourcesOf(bytes)   a pack's sources, as intro-pack --unpack writes them, or { faults }
//     maker.makePack(sources)  { ok: true, pack, notes, summary } or { ok: false, faults }
//   decodeLogo(bytes, type)    a picture file's pixels for makePack's logo, or { faults }
//
// Sources are { title, author, scroll, messages, font, logo }: the texts of pack.txt's title and
// author, scroll.txt, messages.txt and font.txt (null: the built-in font), and the logo (null:
// the built-in one) as { width, height, rgba, indexed?: { indices, palette } }, rgba 8 bits a
// channel and not premultiplied, palette 4 bytes (red, green, blue, alpha) an entry. A fault is
// { source, line, column, message }: source "title", "author", "scroll", "messages", "font",
// "logo" or "pack" (the pack as a whole), line and column from 1 (0: the whole source or line),
// message intro-pack's words after its place. Everything comes back as data, never markup.

// The logo area, which intro-pack does not scale a picture into: a larger one is refused.
const LogoWidth = 250, LogoHeight = 105;
// More than this many bytes of a pack are not copied into the program to be refused there.
const MostPackBytes = 16 << 20;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The program's inputs and kinds of logo, as web/maker_program.cpp numbers them.
const Input = { title: 0, author: 1, scroll: 2, messages: 3, font: 4, logoPixels: 5, logoPalette: 6, pack: 7 };
const LogoKind = { builtin: 0, colours: 1, indexed: 2 };

const faultsOf = (source, message) => ({ faults: [{ source, line: 0, column: 0, message }] });

let loading = null;

export function loadMakerProgram() {
  if (!loading) {
    loading = start().catch((error) => {
      // A failed load may be tried again.
      loading = null;
      throw error;
    });
  }
  return loading;
}

function loadScript(url, name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = url;
    script.async = true;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`The page could not load ${name}.`));
    document.head.appendChild(script);
  });
}

async function start() {
  const scriptUrl = new URL('../maker.js', import.meta.url);
  if (typeof window.createMakerProgram !== 'function') await loadScript(scriptUrl.href, 'maker.js');
  let stopped = null;
  // The program's own fetch of maker.wasm, so that one that cannot load says so in plain words.
  const program = await new Promise((resolve, reject) => {
    const instantiateWasm = (imports, receive) => {
      fetch(new URL('maker.wasm', scriptUrl), { credentials: 'same-origin' })
        .then((response) => {
          if (!response.ok) throw new Error(`The page could not load maker.wasm (${response.status}).`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => receive(result.instance, result.module))
        .catch((error) => reject(error instanceof Error && error.message.startsWith('The page') ? error
          : new Error(`The page could not load maker.wasm: ${error && error.message ? error.message : error}`)));
      return {};
    };
    window.createMakerProgram({
      instantiateWasm,
      onAbort: (what) => { stopped = String(what); },
      print: () => {},
      printErr: (line) => console.warn(`maker: ${line}`),
    }).then(resolve, reject);
  });
  return makerOf(program, () => stopped);
}

const bytesOf = (value) => {
  if (value instanceof Uint8Array || value instanceof Uint8ClampedArray) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return null;
};
// A size as the program takes it: a whole number, or 0 (no pixels) where it is none.
const dimension = (value) => (Number.isSafeInteger(value) && value >= 0 ? Math.min(value, 0x7fffffff) : 0);

function makerOf(program, stopped) {
  const maker = program._maker_new();
  const textLimit = program._maker_text_limit();

  function put(input, bytes) {
    const at = program._maker_input(maker, input, bytes.length);
    program.HEAPU8.set(bytes, at);
  }
  // One byte past the limit is enough for the program to refuse a text in its own words.
  function putText(input, value) {
    let text = String(value ?? '');
    if (text.length > textLimit) text = text.slice(0, textLimit + 1);
    put(input, encoder.encode(text));
  }
  const heapText = (at, size) => decoder.decode(program.HEAPU8.subarray(at, at + size));
  const answer = () => JSON.parse(heapText(program._maker_answer(maker), program._maker_answer_size(maker)));
  const copy = (at, size) => program.HEAPU8.slice(at, at + size);
  // The program stopped (out of memory, say): a fault of the pack, no exception.
  function guarded(work) {
    try {
      if (stopped()) throw new Error(stopped());
      return work();
    } catch (error) {
      return { ok: false, ...faultsOf('pack', `the maker stopped: ${error && error.message ? error.message : error}`) };
    }
  }
  const sources = (found) => ({
    title: found.title, author: found.author, scroll: found.scroll, messages: found.messages,
    font: found.font, logo: null,
  });

  let builtin = null;
  return {
    builtinSources() {
      if (!builtin) {
        program._maker_builtin(maker);
        builtin = sources(answer());
      }
      return { ...builtin };
    },

    sourcesOf(packBytes) {
      const bytes = bytesOf(packBytes);
      if (bytes === null) return faultsOf('pack', 'not a file\'s bytes');
      if (bytes.length > MostPackBytes) {
        return faultsOf('pack', `header, byte 1048576: the file is ${bytes.length.toLocaleString('en')} bytes; a pack has at most 1,048,576`);
      }
      const read = guarded(() => {
        put(Input.pack, bytes);
        const ok = program._maker_read(maker) === 1;
        return { ok, found: answer() };
      });
      if (!read.ok) return read.found ? { faults: read.found.faults } : { faults: read.faults };
      const found = read.found, result = sources(found);
      if (found.logo) {
        const { width, height } = found.logo;
        const pixels = width * height, at = program._maker_logo_pixels(maker);
        result.logo = {
          width, height, rgba: copy(at, pixels * 4),
          indexed: {
            indices: copy(at + pixels * 4, pixels),
            palette: copy(program._maker_logo_palette(maker), program._maker_logo_palette_size(maker)),
          },
        };
      }
      result.notes = found.notes;
      return result;
    },

    makePack(given) {
      const { title, author, scroll, messages, font = null, logo = null } = given || {};
      return guarded(() => {
        putText(Input.title, title);
        putText(Input.author, author);
        putText(Input.scroll, scroll);
        putText(Input.messages, messages);
        const hasFont = font !== null && font !== undefined;
        putText(Input.font, hasFont ? font : '');
        let kind = LogoKind.builtin, width = 0, height = 0;
        if (logo) {
          width = dimension(logo.width);
          height = dimension(logo.height);
          // Pixels of a picture larger than the logo are not copied: its size alone refuses it.
          const fits = width <= LogoWidth && height <= LogoHeight;
          const indexed = logo.indexed && bytesOf(logo.indexed.indices) && bytesOf(logo.indexed.palette);
          const pixels = bytesOf(indexed ? logo.indexed.indices : logo.rgba) || new Uint8Array(0);
          const palette = indexed ? bytesOf(logo.indexed.palette) : new Uint8Array(0);
          kind = indexed ? LogoKind.indexed : LogoKind.colours;
          put(Input.logoPixels, fits && pixels.length <= LogoWidth * LogoHeight * 4 ? pixels : new Uint8Array(0));
          put(Input.logoPalette, palette.length <= 256 * 4 ? palette : new Uint8Array(0));
        }
        const ok = program._maker_make(maker, hasFont ? 1 : 0, kind, width, height) === 1;
        const made = answer();
        if (!ok) return { ok: false, faults: made.faults };
        return {
          ok: true,
          pack: copy(program._maker_pack(maker), program._maker_pack_size(maker)),
          notes: made.notes,
          summary: made.summary,
        };
      });
    },
  };
}

// --- The logo's picture ---

// PNG's CRC-32, for the chunks read and written.
const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();
function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const Signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const isPng = (bytes) => bytes.length >= 8 && Signature.every((b, i) => bytes[i] === b);
const uint32 = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
const typeName = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

// A logo fault in intro-pack's words; libpng's own are "damaged PNG: ...".
class LogoFault extends Error {}
const damaged = (what) => new LogoFault(`damaged PNG: ${what}`);

// The chunks up to IEND, each { type, data, bytes (the whole chunk) }. As libpng reads them: a
// critical chunk whose CRC is wrong is an error, an ancillary one is left out.
function pngChunks(bytes) {
  const chunks = [];
  for (let at = 8; ;) {
    if (at + 12 > bytes.length) throw new LogoFault('the file ends before the picture does');
    const length = uint32(bytes, at), type = typeName(bytes, at + 4);
    if (length > 0x7fffffff) throw damaged('PNG unsigned integer out of range');
    if (at + 12 + length > bytes.length) throw new LogoFault('the file ends before the picture does');
    const data = bytes.subarray(at + 8, at + 8 + length);
    const whole = bytes.subarray(at, at + 12 + length);
    const critical = (bytes[at + 4] & 0x20) === 0;
    if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== uint32(bytes, at + 8 + length)) {
      if (critical) throw damaged(`${type}: CRC error`);
    } else {
      chunks.push({ type, data, bytes: whole });
    }
    at += 12 + length;
    if (type === 'IEND') return chunks;
  }
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function joined(parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) { out.set(part, at); at += part.length; }
  return out;
}

const Channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const Depths = { 0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16] };

// What libpng reads of a PNG before its pixels: the header, the palette and tRNS.
function pngInfo(bytes) {
  const chunks = pngChunks(bytes);
  const header = chunks[0];
  if (!header || header.type !== 'IHDR') throw damaged('IHDR: missing IHDR');
  if (header.data.length !== 13) throw damaged('IHDR: invalid');
  const d = header.data;
  const info = {
    width: uint32(d, 0), height: uint32(d, 4), depth: d[8], colourType: d[9], interlaced: d[12] === 1,
    chunks, colours: null, opacity: null, key: null,
  };
  const valid = info.width > 0 && info.height > 0 && info.width <= 1000000 && info.height <= 1000000 &&
    Depths[info.colourType] && Depths[info.colourType].includes(info.depth) && d[10] === 0 &&
    d[11] === 0 && d[12] <= 1;
  if (!valid) throw damaged('Invalid IHDR data');
  const known = new Set(['IHDR', 'PLTE', 'IDAT', 'IEND']);
  let seenData = false;
  for (const c of chunks.slice(1)) {
    if (!known.has(c.type) && (c.type.charCodeAt(0) & 0x20) === 0) throw damaged(`${c.type}: unhandled critical chunk`);
    if (c.type === 'IDAT') seenData = true;
    if (c.type === 'IEND' && !seenData) throw damaged('IEND: out of place');
    if (seenData) continue;
    if (c.type === 'PLTE' && info.colourType === 3) {
      if (c.data.length % 3 !== 0 || c.data.length > 768 || c.data.length === 0) throw damaged('PLTE: invalid');
      // Entries past what the depth can name are dropped, as libpng drops them.
      info.colours = c.data.subarray(0, Math.min(c.data.length, 3 * (1 << info.depth)));
    } else if (c.type === 'tRNS') {
      const entries = info.colours ? info.colours.length / 3 : 0;
      if (info.colourType === 3 && c.data.length >= 1 && c.data.length <= entries) info.opacity = c.data;
      if ((info.colourType === 0 && c.data.length === 2) || (info.colourType === 2 && c.data.length === 6)) {
        info.key = c;
      }
    }
  }
  if (info.colourType === 3 && !info.colours) throw damaged('IDAT: Missing PLTE before IDAT');
  return info;
}

const Adam7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// A 16-bit PNG's pixels as libpng gives them at 8 bits (png_set_scale_16, which rounds, where a
// browser's decoder keeps the high byte): its data inflated by the browser, then unfiltered.
async function sixteenBitPixels(info) {
  const { width, height, colourType } = info;
  const channels = Channels[colourType], bpp = channels * 2;
  const passes = info.interlaced ? Adam7 : [[0, 0, 1, 1]];
  const sizes = passes.map(([x0, y0, dx, dy]) => ({
    w: Math.max(0, Math.ceil((width - x0) / dx)), h: Math.max(0, Math.ceil((height - y0) / dy)),
  }));
  const expected = sizes.reduce((n, s) => n + (s.w > 0 ? s.h * (1 + s.w * bpp) : 0), 0);
  const data = await inflate(joined(info.chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)), expected);
  if (data.length < expected) throw damaged('Not enough image data');
  const rgba = new Uint8Array(width * height * 4);
  // libpng's png_do_scale_16_to_8.
  const scale = (high, low) => high + ((((low - high + 128) * 65535) >> 24));
  const key = info.key ? Array.from({ length: channels }, (_, k) => (info.key.data[k * 2] << 8) | info.key.data[k * 2 + 1]) : null;
  let at = 0;
  passes.forEach(([x0, y0, dx, dy], p) => {
    const { w, h } = sizes[p];
    if (w === 0) return;
    const rowBytes = w * bpp;
    let previous = new Uint8Array(rowBytes);
    for (let y = 0; y < h; ++y) {
      const filter = data[at];
      const row = data.slice(at + 1, at + 1 + rowBytes);
      at += 1 + rowBytes;
      if (filter > 4) throw damaged('bad adaptive filter value');
      for (let i = 0; i < rowBytes; ++i) {
        const left = i >= bpp ? row[i - bpp] : 0, up = previous[i], upLeft = i >= bpp ? previous[i - bpp] : 0;
        let add = 0;
        if (filter === 1) add = left;
        else if (filter === 2) add = up;
        else if (filter === 3) add = (left + up) >> 1;
        else if (filter === 4) {
          const base = left + up - upLeft;
          const pa = Math.abs(base - left), pb = Math.abs(base - up), pc = Math.abs(base - upLeft);
          add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        row[i] = (row[i] + add) & 0xff;
      }
      for (let x = 0; x < w; ++x) {
        const s = x * bpp, out = ((y0 + y * dy) * width + x0 + x * dx) * 4;
        const value = (k) => scale(row[s + k * 2], row[s + k * 2 + 1]);
        const keyed = key && key.every((v, k) => ((row[s + k * 2] << 8) | row[s + k * 2 + 1]) === v);
        if (channels <= 2) {
          rgba[out] = rgba[out + 1] = rgba[out + 2] = value(0);
          rgba[out + 3] = channels === 2 ? value(1) : keyed ? 0 : 255;
        } else {
          for (let k = 0; k < 3; ++k) rgba[out + k] = value(k);
          rgba[out + 3] = channels === 4 ? value(3) : keyed ? 0 : 255;
        }
      }
      previous = row;
    }
  });
  return rgba;
}

// Inflated by the browser's own zlib, at most `most` bytes of it.
async function inflate(data, most) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
  const parts = [];
  let total = 0;
  try {
    while (total < most) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      total += value.length;
    }
  } catch (error) {
    throw damaged(`IDAT: ${error && error.message ? error.message : 'invalid data'}`);
  } finally {
    reader.cancel().catch(() => {});
  }
  return joined(parts);
}

// A picture decoded by the browser, its pixels read back as it decoded them: through WebGL,
// which neither converts nor premultiplies; where there is none, through a 2D canvas, which
// premultiplies and so keeps each pixel's colour over black, all that makes the logo of a
// picture of colours. `check` sees its size first.
async function browserPixels(blob, check, refused) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  } catch (error) {
    throw new LogoFault(refused);
  }
  try {
    const { width, height } = bitmap;
    check(width, height);
    return { width, height, rgba: readBack(bitmap) };
  } finally {
    bitmap.close();
  }
}

function canvasOf(width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function readBack(bitmap) {
  const { width, height } = bitmap;
  const canvas = canvasOf(width, height);
  const gl = canvas.getContext('webgl2', { premultipliedAlpha: false }) ||
    canvas.getContext('webgl', { premultipliedAlpha: false });
  if (gl) {
    try {
      const texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      const framebuffer = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
        const rgba = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        if (gl.getError() === gl.NO_ERROR) return rgba;
      }
    } finally {
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    }
  }
  const context = canvasOf(width, height).getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
}

function checkSize(width, height) {
  if (width > LogoWidth || height > LogoHeight) {
    throw new LogoFault(`${width} x ${height} pixels, larger than ${LogoWidth} x ${LogoHeight}`);
  }
}

// What the browser's decoder does not say, where libpng would name the fault in the data.
const Undecodable = 'damaged PNG: its pixel data cannot be decoded';

async function decodePng(bytes) {
  const info = pngInfo(bytes);
  checkSize(info.width, info.height);
  const { width, height } = info;
  const data = info.chunks.filter((c) => c.type === 'IDAT').map((c) => c.bytes);
  const header = info.chunks[0].bytes, end = chunk('IEND', new Uint8Array(0));
  const png = (parts) => new Blob([new Uint8Array(Signature), header, ...parts, ...data, end], { type: 'image/png' });
  if (info.colourType === 3) {
    // The palette entries, read back through a palette of their own numbers: entry i as the
    // red i, so that the browser's decoder gives each pixel's entry, whatever the colours.
    const entries = 1 << info.depth;
    const numbers = new Uint8Array(entries * 3);
    for (let i = 0; i < entries; ++i) numbers[i * 3] = i;
    const decoded = await browserPixels(png([chunk('PLTE', numbers)]), () => {}, Undecodable);
    const count = info.colours.length / 3;
    const palette = new Uint8Array(count * 4);
    for (let e = 0; e < count; ++e) {
      palette.set(info.colours.subarray(e * 3, e * 3 + 3), e * 4);
      palette[e * 4 + 3] = info.opacity && e < info.opacity.length ? info.opacity[e] : 255;
    }
    const indices = new Uint8Array(width * height), rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < indices.length; ++i) {
      const v = decoded.rgba[i * 4];
      indices[i] = v;
      if (v < count) rgba.set(palette.subarray(v * 4, v * 4 + 4), i * 4);
    }
    return { width, height, rgba, indexed: { indices, palette } };
  }
  if (info.depth === 16) return { width, height, rgba: await sixteenBitPixels(info) };
  // The chunks that might change the colours (gAMA, iCCP, sRGB...) are left out: libpng as
  // intro-pack uses it reads none of them.
  const decoded = await browserPixels(png(info.key ? [info.key.bytes] : []), () => {}, Undecodable);
  return { width, height, rgba: decoded.rgba };
}

export async function decodeLogo(bytes, type = '') {
  const data = bytesOf(bytes);
  if (data === null) return faultsOf('logo', 'not a file\'s bytes');
  try {
    if (isPng(data)) return await decodePng(data);
    const kind = String(type || '');
    // intro-pack's words for a file that says it is a PNG; another the browser may read.
    const refused = /^image\/(x-)?png$/i.test(kind) ? 'not a PNG file' :
      `not a picture this browser can read${kind ? ` (${kind})` : ''}`;
    return await browserPixels(new Blob([data], { type: kind }), checkSize, refused);
  } catch (error) {
    if (error instanceof LogoFault) return faultsOf('logo', error.message);
    return faultsOf('logo', `the picture could not be read: ${error && error.message ? error.message : error}`);
  }
}
