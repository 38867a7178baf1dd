// The intro pack. The page plays a pack from its address (pack=, from this page's own site only)
// or one the visitor drops on the page or opens; the program reads it at the start of the next
// run, and nothing else does: the page only keeps it within the program's size limit. A pack is
// a stranger's file, so its texts reach the page as text, never as markup.
import { $, thenBlur } from './dom.js';
import { packaged, program } from './loader.js';
import { forgetRestart, newRun, run, tell } from './run.js';

// Why a pack offered to the page could not be played, in the one line the page shows.
export class PackLine extends Error {}

// take()'s answers besides a pack's size, as web_main.cpp names them.
const NoPackWaiting = -1, PackLoading = -2, BuiltinWanted = -3;

// `size` null: only known to be more than the limit.
const tooLarge = (label, limit, size) => `The pack ${label} cannot be played: it is ` +
  `${size === null ? 'more than ' + limit.toLocaleString('en') : size.toLocaleString('en')} bytes; ` +
  `a pack has at most ${limit.toLocaleString('en')}; the built-in intro plays.`;

// A pack's bytes, or null where there are more than the program takes.
async function readFile(file, limit) {
  if (file.size > limit) return null;
  const bytes = new Uint8Array(await file.arrayBuffer());
  return bytes.length > limit ? null : bytes;
}
// A stream's bytes, or null where there are more than `limit`; links read through it too.
export async function readAtMost(stream, limit) {
  const reader = stream.getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const part of parts) { bytes.set(part, at); at += part.length; }
  return bytes;
}

// A link's pack, in the address's fragment (share.js).
export const LinkFragment = '#intro=';

// The address no longer names a pack the visitor has left for another: neither pack= nor, unless
// the new one comes from it, a link's fragment.
function forgetAddressPack(keepLink = false) {
  const address = new URLSearchParams(location.search);
  const dropLink = !keepLink && location.hash.startsWith(LinkFragment);
  if (!address.has('pack') && !dropLink) return;
  address.delete('pack');
  const search = address.toString();
  history.replaceState(history.state, '', location.pathname + (search ? '?' + search : '') +
    (dropLink ? '' : location.hash));
}

export function setupPacks({ address, keys }) {
  const name = $('intro-name'), about = $('pack-about'), by = $('pack-by'), fault = $('pack-fault');
  const builtinName = name.textContent, builtinTitle = document.title;
  let next = null;               // { bytes, label } for the next run; bytes null: the built-in
  let taken = new Uint8Array(0);
  let takenLabel = '';
  let playing = null;            // the bytes of the pack the reader accepted for this run
  let loading = 0;               // the first run waits for the address's pack or a link's
  let opened = 0;                // the latest pack asked for wins over those still being read
  let programStarted, builtinPack;
  const started = new Promise((resolve) => { programStarted = resolve; });
  const builtin = new Promise((resolve) => { builtinPack = resolve; });
  const limit = () => program._intro_pack_limit();

  function say(line) {
    fault.textContent = line;
    fault.hidden = false;
    tell('pack-line', line);
  }
  function quiet() {
    fault.textContent = '';
    fault.hidden = true;
    tell('pack-line', '');
  }
  function showBuiltin() {
    playing = null;
    name.textContent = builtinName;
    document.title = builtinTitle;
    about.hidden = true;
    tell('pack', null);
  }

  // A file the visitor dropped or opened: the intro starts again with it.
  async function openFile(file) {
    if (!$('failed').hidden) return;
    const mine = ++opened;
    const label = file.name || 'file';
    let bytes;
    try {
      await started;
      bytes = await readFile(file, limit());
    } catch (error) {
      console.warn(error);
      if (mine === opened) say(`The file ${label} could not be read; the intro goes on as it was.`);
      return;
    }
    if (mine !== opened) return;
    forgetAddressPack();
    if (bytes === null) {
      say(tooLarge(label, limit(), file.size > limit() ? file.size : null));
      next = { bytes: null, label, keepLine: true };
    } else {
      next = { bytes, label };
    }
  }

  // The address's pack=, resolved against the page's own address.
  async function openAddress(value) {
    let url = null;
    try { url = new URL(value, location.href); } catch (error) { /* not an address */ }
    if (!url) {
      say(`The pack's address "${value}" is not an address; the built-in intro plays.`);
      return;
    }
    const label = (() => {
      try { return decodeURIComponent(url.pathname.split('/').pop()) || url.href; } catch (error) { return url.href; }
    })();
    if (url.origin !== location.origin) {
      say(`The pack ${url.href} is not on this page's own site, so it was not loaded; the built-in intro plays.`);
      return;
    }
    const mine = ++opened;
    ++loading;
    try {
      // Same origin all the way: a redirect to another site fails.
      const response = await fetch(url, { mode: 'same-origin', credentials: 'same-origin' });
      if (!response.ok) {
        const why = [response.status, response.statusText].filter(Boolean).join(' ');
        say(`The pack ${label} could not be loaded (${why}); the built-in intro plays.`);
        return;
      }
      await started;
      const bytes = await readAtMost(response.body, limit());
      if (mine !== opened) return;
      if (bytes === null) say(tooLarge(label, limit(), null));
      else next = { bytes, label };
    } catch (error) {
      console.warn(error);
      say(`The pack ${label} could not be loaded; the built-in intro plays.`);
    } finally {
      --loading;
    }
  }

  // A pack the page made (the maker) or took from a link or from the page's own file: `bytes`
  // is a promise, which resolves to the bytes or rejects with the line to show. The run about
  // to start waits for it.
  async function offer(bytes, label, { link = false } = {}) {
    const mine = ++opened;
    ++loading;
    try {
      const made = await bytes;
      await started;
      if (mine !== opened) return;
      forgetAddressPack(link);
      if (made.length > limit()) say(tooLarge(label, limit(), made.length));
      else next = { bytes: made, label };
    } catch (error) {
      if (mine !== opened) return;
      if (!(error instanceof PackLine)) console.warn(error);
      say(error instanceof PackLine ? error.message : `The pack ${label} could not be read; the built-in intro plays.`);
      next = { bytes: null, label, keepLine: true };
    } finally {
      --loading;
    }
  }

  if (packaged) offer(Promise.resolve(packaged.pack), 'this page');
  else if (address.pack !== null) openAddress(address.pack);

  $('builtin').addEventListener('click', thenBlur(() => {
    ++opened;
    forgetAddressPack();
    next = { bytes: null, label: '' };
  }));
  const fileInput = $('pack-file');
  $('open-pack').addEventListener('click', thenBlur(() => fileInput.click()));
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length > 0) openFile(fileInput.files[0]);
    // The same file chosen again is opened again.
    fileInput.value = '';
  });
  const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
  window.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dropping');
  });
  window.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    // Never the browser's own way with a dropped file: leaving the page for it.
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
  });

  return {
    programStarted: () => programStarted(),
    offer,
    limit,
    // The built-in content as a pack, which the program hands over as it starts.
    builtinPack: (bytes) => builtinPack(bytes),
    builtin: () => builtin,
    // The bytes of the pack playing, or null for the built-in intro.
    playing: () => playing,
    waiting: () => next !== null,
    // The pack for the run about to start.
    take() {
      if (loading > 0) {
        $('loading-text').textContent = 'Loading the pack…';
        return PackLoading;
      }
      if (next === null) return NoPackWaiting;
      const wanted = next;
      next = null;
      if (run.refresh > 0 || run.ended) {
        newRun();
        keys.drop();
        forgetRestart();
      }
      takenLabel = wanted.label;
      if (wanted.bytes === null) {
        taken = new Uint8Array(0);
        showBuiltin();
        if (!wanted.keepLine) quiet();
        return BuiltinWanted;
      }
      taken = wanted.bytes;
      return taken.length;
    },
    taken: () => taken,
    played(title, author) {
      playing = taken;
      name.textContent = title || takenLabel;
      document.title = `${title || takenLabel} · ${builtinTitle}`;
      by.textContent = author ? `An intro pack by ${author}.` : 'An intro pack.';
      about.hidden = false;
      quiet();
      tell('pack', { title, author, label: takenLabel });
      tell('pack-read');
    },
    refused(why) {
      showBuiltin();
      say(`The pack ${takenLabel} cannot be played: ${why}; the built-in intro plays.`);
      tell('pack-read');
    },
  };
}
