// The maker: a panel with the texts of an intro of one's own and its logo, made into a pack by
// the maker's program (maker_program.js, loaded when the panel first opens) as the visitor
// types, and played through packs.js as any pack; its faults beside their fields, in the pack
// maker's words, as text. The pack can be shared as a link, a file, a page or a clip (the last
// two's modules load when first asked for).
import { $, download, thenBlur } from './dom.js';
import { packaged } from './loader.js';
import { listen, tell } from './run.js';
import { LinkLimit, packLink } from './share.js';

// Not a literal, so that a bundle of the page (page_file.js) leaves it to be loaded by name.
const ProgramModule = './maker_program.js';

// The pack format's named colours (the pack maker's list), in its order.
export const ColourNames = ['blue', 'orange', 'pink', 'red', 'orange2', 'red2', 'blue2', 'swing-blue', 'swing-orange'];

// How long typing must stop before the pack is made again.
const SettleMs = 300;
const MaxMessages = 255;

// A message's markup: {x=N}, {#N} and colours {NAME} or {N}.
const Token = /\{(x=\d+|#\d+|[a-z0-9-]+)\}/g;
const isColour = (inside) => !inside.startsWith('x=') && !inside.startsWith('#');

// A line of messages.txt as the row shows it: its first colour in the menu, the rest (with an
// {x=N} that comes first) in the text.
export function splitMessage(line) {
  const start = /^\{x=\d+\}/.exec(line);
  const x = start ? start[0] : '';
  const rest = line.slice(x.length);
  const first = /^\{([a-z0-9-]+)\}/.exec(rest);
  if (first && isColour(first[1])) return { colour: first[1], text: x + rest.slice(first[0].length) };
  return { colour: '', text: line };
}
export function joinMessage({ colour, text }) {
  const start = /^\{x=\d+\}/.exec(text);
  const x = start ? start[0] : '';
  return x + (colour ? `{${colour}}` : '') + text.slice(x.length);
}

// The colour token that the text's run at `at` begins with ({ start, end, colour }), or null
// for the first run, whose colour is the menu's own.
export function runAt(text, at) {
  let found = null;
  for (const match of text.matchAll(Token)) {
    if (match.index + match[0].length > at) break;
    if (isColour(match[1])) found = { start: match.index, end: match.index + match[0].length, colour: match[1] };
  }
  return found;
}

// A file name made of a title.
const fileName = (title, suffix) =>
  (title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 40) || 'intro') + suffix;

export function setupMaker({ packs, layout }) {
  const panel = $('maker'), toggle = $('maker-toggle'), form = $('maker-form'), status = $('maker-status');
  const title = $('maker-title'), author = $('maker-author'), scroll = $('maker-scroll');
  const lines = $('maker-lines'), logoInput = $('maker-logo'), logoName = $('maker-logo-name');
  const shareLine = $('maker-share');
  // A page saved as one file carries no maker's program.
  if (packaged) {
    toggle.hidden = true;
    return {};
  }
  let program = null;     // the promise of { maker, decodeLogo }
  let ready = null;       // both, once loaded
  let font = null, logo = null;
  let settle = null, editWaits = false, making = 0;
  let made = null;        // the last pack made without fault: what the preview plays
  let rows = [];          // { item, select, input, fault, colour (the first part's), caret: [start, end] }

  function say(line) {
    shareLine.textContent = line;
  }
  function setOpen(open) {
    panel.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
    toggle.setAttribute('aria-pressed', String(open));
    layout.paint();
    if (open) load();
  }
  toggle.addEventListener('click', thenBlur(() => setOpen(panel.hidden)));

  function load() {
    if (program) return program;
    status.textContent = 'Loading the maker…';
    program = import(ProgramModule).then(async (module) => {
      const maker = await module.loadMakerProgram();
      ready = { maker, decodeLogo: module.decodeLogo };
      const playing = packs.playing();
      let sources = playing ? await maker.sourcesOf(playing) : null;
      if (!sources || sources.faults) sources = await maker.builtinSources();
      fill(sources);
      status.textContent = playing ? 'The texts of the pack playing; edit them and the intro starts again with them.'
        : 'The built-in intro\'s texts; edit them and the intro starts again with them.';
      form.hidden = false;
      return ready;
    }).catch((error) => {
      // The program's own line where it gives one ("The page could not load maker.wasm (404)."),
      // and the next opening tries again.
      console.error(error);
      const line = error instanceof Error && error.message.startsWith('The page ') ? error.message : 'The maker could not load.';
      status.textContent = `${line} The intro goes on as it was; close and open the panel to try again.`;
      program = null;
    });
    return program;
  }

  // The row of one message, from its line in messages.txt.
  function addRow(line, focus = false) {
    const { colour, text } = splitMessage(line);
    const item = document.createElement('li');
    const select = document.createElement('select');
    select.setAttribute('aria-label', 'Colour');
    for (const name of ColourNames) select.add(new Option(name, name));
    const input = document.createElement('input');
    input.type = 'text';
    input.spellcheck = false;
    input.value = text;
    input.setAttribute('aria-label', 'Message');
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '×';
    remove.setAttribute('aria-label', 'Remove this message');
    const fault = document.createElement('p');
    fault.className = 'fault';
    fault.hidden = true;
    item.append(select, input, remove, fault);
    lines.appendChild(item);
    const row = { item, select, input, fault, colour, caret: [0, 0] };
    rows.push(row);
    showColour(row, colour);
    // The menu follows the part of the message the cursor is in.
    const follow = () => {
      row.caret = [input.selectionStart, input.selectionEnd];
      const run = runAt(input.value, input.selectionStart);
      showColour(row, run ? run.colour : row.colour);
    };
    for (const name of ['keyup', 'click', 'focus', 'select', 'input']) input.addEventListener(name, follow);
    select.addEventListener('change', () => {
      const chosen = select.value;
      const [start, end] = row.caret;
      const value = input.value;
      if (end > start) {
        // The selection gets a colour of its own; what follows keeps the colour it had.
        const after = runAt(value, end);
        const before = after ? after.colour : row.colour;
        input.value = `${value.slice(0, start)}{${chosen}}${value.slice(start, end)}{${before}}${value.slice(end)}`;
        row.caret = [start, start];
      } else {
        const run = runAt(value, start);
        if (run) input.value = `${value.slice(0, run.start)}{${chosen}}${value.slice(run.end)}`;
        else row.colour = chosen;
      }
      changed();
    });
    remove.addEventListener('click', () => {
      if (rows.length === 1) return;
      rows = rows.filter((other) => other !== row);
      item.remove();
      $('maker-add').disabled = rows.length >= MaxMessages;
      changed();
    });
    input.addEventListener('input', changed);
    $('maker-add').disabled = rows.length >= MaxMessages;
    if (focus) input.focus();
  }
  function showColour({ select }, colour) {
    if (colour && ![...select.options].some((option) => option.value === colour)) select.add(new Option(colour, colour));
    select.value = colour;
  }
  $('maker-add').addEventListener('click', () => {
    const last = rows[rows.length - 1];
    addRow(`{${last ? last.colour || 'blue' : 'blue'}}`, true);
  });

  function fill(sources) {
    title.value = sources.title;
    author.value = sources.author;
    scroll.value = sources.scroll.replace(/\n$/, '');
    font = sources.font;
    logo = sources.logo;
    logoName.textContent = logo ? 'The pack\'s own logo.' : 'The built-in logo.';
    lines.replaceChildren();
    rows = [];
    const messageLines = sources.messages.split('\n');
    while (messageLines.length > 1 && messageLines[messageLines.length - 1] === '') messageLines.pop();
    for (const line of messageLines) addRow(line);
  }

  const sources = () => ({
    title: title.value, author: author.value, scroll: scroll.value + '\n',
    messages: rows.map((row) => joinMessage({ colour: row.colour, text: row.input.value })).join('\n') + '\n',
    font, logo,
  });

  const Sources = ['title', 'author', 'scroll', 'messages', 'logo', 'font', 'pack'];
  function showFaults(given) {
    // A fault of no field (the pack as a whole) shows under the panel's status line.
    const faults = given.map((fault) => (Sources.includes(fault.source) ? fault : { ...fault, source: 'pack' }));
    const fields = { title, author, scroll };
    for (const source of Sources) {
      const mine = faults.filter((fault) => fault.source === source && (source !== 'messages' || !rows[fault.line - 1]));
      const element = $(`fault-${source}`);
      element.textContent = mine.map((fault) => (source === 'scroll' && fault.line
        ? `Line ${fault.line}${fault.column ? `, column ${fault.column}` : ''}: ` : '') + fault.message).join('\n');
      element.hidden = mine.length === 0;
      if (fields[source]) fields[source].setAttribute('aria-invalid', String(mine.length > 0));
    }
    rows.forEach((row, i) => {
      const mine = faults.filter((fault) => fault.source === 'messages' && fault.line === i + 1);
      // The column in the row's text, which leaves out the menu's colour.
      const prefix = row.colour ? row.colour.length + 2 : 0;
      const x = (/^\{x=\d+\}/.exec(row.input.value) || [''])[0].length;
      row.fault.textContent = mine.map((fault) => {
        const column = fault.column > x + prefix ? fault.column - prefix : fault.column <= x ? fault.column : 0;
        return (column ? `Column ${column}: ` : '') + fault.message;
      }).join('\n');
      row.fault.hidden = mine.length === 0;
      row.input.setAttribute('aria-invalid', String(mine.length > 0));
    });
  }

  function changed() {
    clearTimeout(settle);
    settle = setTimeout(make, SettleMs);
    editWaits = true;
    tell('maker-busy', true);
  }
  for (const field of [title, author, scroll]) field.addEventListener('input', changed);

  async function make() {
    if (!ready) return;
    clearTimeout(settle);
    editWaits = false;
    tell('maker-busy', true);
    const mine = ++making;
    let result;
    try {
      result = await ready.maker.makePack(sources());
    } catch (error) {
      console.error(error);
      result = { ok: false, faults: [{ source: 'scroll', message: 'The maker failed on these texts; the console has the details.' }] };
    }
    if (mine !== making) return;
    if (!editWaits) tell('maker-busy', false);
    showFaults(result.ok ? [] : result.faults);
    if (!result.ok) {
      status.textContent = 'The preview plays the last texts without a fault.';
      return;
    }
    status.textContent = [result.summary, ...(result.notes || [])].filter(Boolean).join('\n');
    const same = made && made.length === result.pack.length && made.every((value, i) => value === result.pack[i]);
    made = result.pack;
    // The same pack again (an edit undone) leaves the intro running.
    if (same) return;
    tell('maker-made', made);
    packs.offer(Promise.resolve(made), fileName(title.value, '.intropack'));
  }

  $('maker-logo-choose').addEventListener('click', () => logoInput.click());
  logoInput.addEventListener('change', async () => {
    const file = logoInput.files[0];
    logoInput.value = '';
    if (!file || !ready) return;
    const fault = $('fault-logo');
    let decoded;
    try {
      decoded = await ready.decodeLogo(new Uint8Array(await file.arrayBuffer()), file.type);
    } catch (error) {
      console.warn(error);
      decoded = { faults: [{ source: 'logo', message: 'the file could not be read as a picture' }] };
    }
    if (decoded.faults) {
      fault.textContent = decoded.faults.map((one) => `${file.name}: ${one.message}`).join('\n');
      fault.hidden = false;
      return;
    }
    logo = decoded;
    logoName.textContent = file.name;
    fault.hidden = true;
    make();
  });
  $('maker-logo-builtin').addEventListener('click', () => {
    logo = null;
    logoName.textContent = 'The built-in logo.';
    make();
  });

  // What the share buttons share: the pack the preview plays.
  async function shared() {
    return made || packs.playing() || packs.builtin();
  }

  $('maker-link').addEventListener('click', async () => {
    const link = await packLink(await shared(), await packs.builtin());
    if (link.length > LinkLimit) {
      say(`The link would be ${link.length.toLocaleString('en')} characters, more than the ` +
        `${LinkLimit.toLocaleString('en')} a link can safely have (a logo of one's own takes most of it); ` +
        'Download pack gives the file to send instead.');
      return;
    }
    try {
      await navigator.clipboard.writeText(link);
      say(`The link is copied (${link.length.toLocaleString('en')} characters): opening it plays this intro.`);
    } catch (error) {
      say('The browser did not let the page copy the link; this is it: ' + link);
    }
    tell('maker-link', link);
  });

  $('maker-pack').addEventListener('click', async () => {
    download(new Blob([await shared()], { type: 'application/octet-stream' }), fileName(title.value, '.intropack'));
    say('The pack plays with intro --pack FILE, and in this page with Open pack….');
  });
  $('maker-page').addEventListener('click', async () => {
    say('Making the page…');
    try {
      const { pageFile } = await import('./page_file.js');
      download(await pageFile(await shared()), fileName(title.value, '.html'));
      say('The page plays this intro from a double-click, with no server and no network.');
    } catch (error) {
      console.error(error);
      say('The page could not be made: ' + (error.message || error));
    }
  });
  // The clip's module, when first asked for.
  let clip = null;
  $('maker-clip').addEventListener('click', async () => {
    if (!clip) {
      const { setupClip } = await import('./clip.js');
      clip = clip || setupClip({ canvas: layout.canvas, say, name: () => fileName(title.value, '') });
    }
    clip.start();
  });
  listen('running', (running) => { if (!running && clip) clip.stop(); });

  return { load };
}
