// What the page's tests read and drive (tests/web), on the page only where its address asks for
// it (test-hooks): window.intro, the page's record of the run with what the tests keep besides,
// and the functions they call.
import { introKeyCode, keyScript } from './keys.js';
import { listen, run } from './run.js';
import { dacToByte } from './study.js';
import { studyRefresh } from './study_state.js';

export function installTestHooks({ address, layout, study }) {
  // With the virtual clock, the refreshes of the address's capture= as they were shown.
  const capturing = address.virtualClock ? address.capture : new Set();
  const sourcePixels = layout.readSource;

  const intro = window.intro = Object.assign(run, {
    // Each refresh's digest (the virtual clock only), the pictures of the captured refreshes,
    // the study states and what the screen showed then (its size, brightest value and digest).
    digests: [], captures: {}, studyCaptures: {}, canvasCaptures: {},
    // The keys typed, and the refresh after which the program last took one.
    typed: [], keyTakenAt: null,
    replays: 0, study: null,
    // Pictures shown; crt pictures, who drew the last one, and of which refresh if workers did.
    pictures: 0, lookPictures: 0, lookBy: null, lookShown: 0, lookWorkers: 0,
    // The pack playing ({ title, author, label }), the pack line, the reader's answers.
    pack: null, packLine: '', packsRead: 0,
    // The maker: the packs it made that differ from the one before, how many it had made when the program last read a pack (the
    // last one made, if it had made any since), whether an edit waits to be made, the last link
    // it copied.
    made: 0, madePack: null, madeRead: 0, makerBusy: false, makerLink: '',
    keyCode: introKeyCode, dacToByte, keyScript, goTo: study.goTo, readStudy: study.read,
    // The refresh last drawn, at the mode's own size; what the canvas shows.
    sourcePixels, canvasPixels: layout.readCanvas,
    // Shows RGBA pixels of a width x height picture as the program's refreshes are.
    show: (rgba, width, height) => layout.showSource(new Uint8ClampedArray(rgba), width, height),
  });

  listen('new-run', () => {
    intro.digests = [];
    intro.captures = {};
    intro.studyCaptures = {};
    intro.canvasCaptures = {};
  });
  listen('typed', (code) => intro.typed.push(code));
  listen('key-taken', (at) => { intro.keyTakenAt = at; });
  listen('digest', (digest) => intro.digests.push(digest));
  listen('picture', () => ++intro.pictures);
  listen('replay', () => ++intro.replays);
  listen('study-shown', (state) => { intro.study = state; });
  listen('study-state', (heap, state) => {
    const number = studyRefresh({ heap, state });
    if (capturing.has(number)) intro.studyCaptures[number] = study.read();
  });
  listen('refresh-shown', (number) => {
    if (!capturing.has(number)) return;
    intro.captures[number] = sourcePixels();
    const { width, height, rgba: shown } = layout.readCanvas();
    let max = 0, hash = 2166136261;
    for (let i = 0; i < shown.length; i += 4) {
      max = Math.max(max, shown[i], shown[i + 1], shown[i + 2]);
      hash = Math.imul(hash ^ shown[i] ^ (shown[i + 1] << 8) ^ (shown[i + 2] << 16), 16777619);
    }
    intro.canvasCaptures[number] = { width, height, max, digest: hash >>> 0 };
  });
  listen('look-picture', (by, number) => {
    ++intro.lookPictures;
    intro.lookBy = by;
    if (by === 'workers') intro.lookShown = number;
  });
  listen('look-workers', (count) => { intro.lookWorkers = count; });
  listen('pack', (pack) => { intro.pack = pack; });
  listen('pack-line', (line) => { intro.packLine = line; });
  listen('pack-read', () => {
    ++intro.packsRead;
    intro.madeRead = intro.made;
  });
  listen('maker-made', (pack) => { ++intro.made; intro.madePack = pack; });
  listen('maker-link', (link) => { intro.makerLink = link; });
  listen('maker-busy', (busy) => { intro.makerBusy = busy; });
}
