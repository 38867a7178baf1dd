// Links that carry an intro pack in the address's fragment, so that no server keeps anything:
// #intro=DATA, where DATA is the link form of the pack, compressed (deflate, raw) and written in
// base64url without padding. The link form is the pack's 16-byte header, its checksum of the
// whole pack included, and then its sections in order, less those that equal the built-in pack's:
// a pack of one's own texts with the built-in logo carries only its texts. Opening the link fills
// the sections left out from the built-in pack and hands the pack to the reader, which checks it
// in full, checksum first, as any pack (docs/page.md).
import { LinkFragment, PackLine, readAtMost } from './packs.js';

// The longest link the page makes: the 8,000 characters that the HTTP standard asks everything
// that handles an address to take, and that mail, chats and browsers take; a link longer than
// that is offered as the pack's file instead.
export const LinkLimit = 8000;

const HeaderBytes = 16;
const SectionOrder = ['META', 'SCRL', 'MSGS', 'TABL', 'LOGO', 'FONT'];

// A pack's sections as { tag, bytes } (tag, length and data), or null where they do not parse.
function sections(pack) {
  if (pack.length < HeaderBytes) return null;
  const view = new DataView(pack.buffer, pack.byteOffset, pack.byteLength);
  const found = [];
  for (let at = HeaderBytes; at < pack.length;) {
    if (at + 8 > pack.length) return null;
    const end = at + 8 + view.getUint32(at + 4, true);
    if (end > pack.length) return null;
    found.push({ tag: String.fromCharCode(...pack.subarray(at, at + 4)), bytes: pack.subarray(at, end) });
    at = end;
  }
  return found;
}

const equal = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);

function joined(parts) {
  const out = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let at = 0;
  for (const part of parts) { out.set(part, at); at += part.length; }
  return out;
}

// The link form of a pack the reader accepted.
export function linkForm(pack, builtin) {
  const own = sections(pack), theirs = sections(builtin) || [];
  if (!own) throw new Error('not a pack');
  const kept = own.filter(({ tag, bytes }) => !theirs.some((section) => section.tag === tag && equal(section.bytes, bytes)));
  return joined([pack.subarray(0, HeaderBytes), ...kept.map((section) => section.bytes)]);
}

// The pack of a link form: each section the header counts, the form's own where it has it and
// the built-in one's where it left it out. A form that does not parse so is handed on as it is,
// for the reader to name its fault.
export function fullPack(form, builtin) {
  const own = sections(form), theirs = sections(builtin);
  if (!own || !theirs) return form;
  const count = form[10] | (form[11] << 8);
  const parts = [form.subarray(0, HeaderBytes)];
  let next = 0;
  for (const tag of SectionOrder.slice(0, Math.min(count, SectionOrder.length))) {
    if (next < own.length && own[next].tag === tag) {
      parts.push(own[next++].bytes);
    } else {
      const section = theirs.find((candidate) => candidate.tag === tag);
      if (section) parts.push(section.bytes);
    }
  }
  for (; next < own.length; ++next) parts.push(own[next].bytes);
  return joined(parts);
}

const streamed = (bytes, transform, limit) => readAtMost(new Blob([bytes]).stream().pipeThrough(transform), limit);

function base64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

// The page's address, without its query, with the pack in its fragment.
export async function packLink(pack, builtin) {
  const data = base64url(await streamed(linkForm(pack, builtin), new CompressionStream('deflate-raw'), Infinity));
  const address = new URL(location.href);
  address.search = '';
  address.hash = '';
  return address.href + LinkFragment + data;
}

// The link's DATA, if the fragment is a link's.
export function linkData(hash) {
  return hash.startsWith(LinkFragment) ? hash.slice(LinkFragment.length) : null;
}

const Broken = "This link's intro could not be read: the link is cut short or damaged; the built-in intro plays.";

// The pack of a link's DATA, at most `limit` bytes; rejects with the page's line (PackLine).
export async function linkPack(data, builtin, limit) {
  // base64url of the compressed form of a pack at most `limit` bytes long; compression only
  // adds a few bytes to a pack that does not shrink.
  if (data.length > Math.ceil((limit + 1024) * 4 / 3)) {
    throw new PackLine(`This link's intro cannot be played: the link is ${data.length.toLocaleString('en')} ` +
      'characters long, more than any pack makes; the built-in intro plays.');
  }
  if (!/^[A-Za-z0-9_-]*$/.test(data) || data.length % 4 === 1) throw new PackLine(Broken);
  const binary = atob(data.replaceAll('-', '+').replaceAll('_', '/'));
  const compressed = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  let form;
  try {
    form = await streamed(compressed, new DecompressionStream('deflate-raw'), limit);
  } catch (error) {
    throw new PackLine(Broken);
  }
  if (form === null) {
    throw new PackLine(`This link's intro cannot be played: it holds more than ${limit.toLocaleString('en')} ` +
      'bytes, the most a pack has; the built-in intro plays.');
  }
  return fullPack(form, builtin);
}

// A link's pack, when the page opens with one or the fragment changes to one.
export function setupLinks({ packs }) {
  const open = () => {
    const data = linkData(location.hash);
    if (data === null) return;
    packs.offer(packs.builtin().then((builtin) => linkPack(data, builtin, packs.limit())), 'from the link', { link: true });
  };
  open();
  window.addEventListener('hashchange', open);
}
