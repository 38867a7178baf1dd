// The program's way onto the page. This module is the page's first script and imports nothing,
// so the program is asked for at once and arrives while the rest of the page's script does, not
// after it (a preload link in the markup would fetch it also where it cannot run: no script, no
// WebAssembly). index.js runs once the page is ready for it (startProgram). Where the program
// cannot run or start, the page says so in one line; where it could not load, it shows the
// recording of the intro and a way to try again.
const byId = (id) => document.getElementById(id);

export const canRun = 'WebAssembly' in window;
// A page saved as one file (page_file.js) carries the program, its script and a pack inside it.
export const packaged = window.introPackaged || null;
const wasm = !canRun ? null : packaged ? Promise.resolve(new Response(packaged.wasm))
  : fetch('index.wasm', { credentials: 'same-origin', mode: 'cors' });
if (wasm) wasm.catch(() => {});
// The program's script, as the build names it in the template "program" (before this script in
// the page's head).
const programScript = byId('program').content.querySelector('script').getAttribute('src');
if (canRun && !packaged) {
  const preload = document.createElement('link');
  preload.rel = 'preload';
  preload.as = 'script';
  preload.href = programScript;
  document.head.appendChild(preload);
}

// The program's Module object (Emscripten's), once startProgram has made it, and whether the
// program can be called yet.
export let program = null;
export let programReady = false;
let lastError = '';

// Where the run's failures go: one plain line on the page, the technical detail folded under it,
// and with `recording` (the program or a script could not load) the recording of the intro.
// Nothing stays that only the program could work.
export function fail(line, { detail = '', recording = false } = {}) {
  for (const id of ['loading', 'canvas', 'controls', 'study', 'buttons-note', 'play', 'ended', 'strip']) {
    byId(id).hidden = true;
  }
  byId('status').textContent = line;
  const details = byId('status-detail');
  details.querySelector('code').textContent = detail;
  details.hidden = detail === '';
  if (recording) {
    const shown = byId('failed-recording');
    shown.querySelector('img').src = 'intro.gif';
    shown.hidden = false;
  }
  byId('failed').hidden = false;
}
// Trying again loads the page anew, and with it the program.
byId('retry').addEventListener('click', () => location.reload());

// The last line the program wrote to its error output, if any.
export const lastProgramError = () => lastError;

// What the page shows where the intro cannot run: a recording of it (no_modules.js does the same
// where the browser has no modules).
export function showUnsupported() {
  byId('loading').hidden = true;
  const unsupported = byId('unsupported');
  unsupported.querySelector('img').src = 'intro.gif';
  unsupported.hidden = false;
  byId('controls').hidden = true;
  byId('buttons-note').hidden = true;
}

// One of the page's own modules that cannot load leaves the page without its script.
document.addEventListener('error', (event) => {
  const element = event.target;
  if (element instanceof HTMLScriptElement && element.type === 'module') {
    fail(`The page could not load ${element.getAttribute('src')} or a module it imports.`, { recording: true });
  }
}, true);

// The program with a progress bar: index.wasm was asked for above.
function instantiateWasm(imports, receive) {
  const bar = byId('loading-bar'), text = byId('loading-text');
  wasm.then(async (response) => {
    if (!response.ok) {
      const why = [response.status, response.statusText].filter(Boolean).join(' ');
      throw new Error(`The page could not load index.wasm (${why}).`);
    }
    const total = Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    let received = 0;
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.length;
      if (total > 0) {
        bar.max = total;
        bar.value = received;
        text.textContent = `Loading the intro… ${Math.min(100, Math.round(received * 100 / total))} %`;
      } else {
        text.textContent = `Loading the intro… ${Math.round(received / 1024)} KB`;
      }
    }
    text.textContent = 'Starting the intro…';
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    const { instance, module } = await WebAssembly.instantiate(bytes, imports);
    receive(instance, module);
  }, () => { throw new Error('The page could not load index.wasm.'); }).catch((error) => {
    console.error(error);
    if (error instanceof Error && error.message.startsWith('The page')) fail(error.message, { recording: true });
    else fail('The page could not start index.wasm.', { detail: String(error), recording: true });
  });
  return {};
}

// Starts the program: `page` is what its display calls (web/intro_library.js), `onReady` runs
// once the program can be called.
export function startProgram({ programArguments, page, onReady }) {
  program = window.Module = {
    arguments: programArguments,
    instantiateWasm,
    onRuntimeInitialized: () => {
      programReady = true;
      onReady();
    },
    page,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.error(text);
      lastError = text;
    },
    onAbort: () => {
      if (!byId('status').textContent) fail('The intro stopped with an error; the console has the details.');
    },
  };
  const script = document.createElement('script');
  if (packaged) {
    script.textContent = packaged.program;
    document.body.appendChild(script);
    return;
  }
  script.src = programScript;
  script.addEventListener('error', () => fail(`The page could not load ${script.getAttribute('src')}.`,
    { recording: true }));
  document.body.appendChild(script);
}
