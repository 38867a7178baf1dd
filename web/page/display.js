// The page's side of the program's display: what web/intro_library.js calls, one method for
// each of its functions, handed on to the module whose work it is.
import { $ } from './dom.js';
import { run, runEnded, takeRestart, tell } from './run.js';

export function makeDisplay({ layout, keys, look, study, packs, controls }) {
  return {
    keys: keys.waiting,
    takeKey: keys.take,
    present: layout.present,
    presentLook: look.present,
    offerLook: look.offer,
    layout: layout.setShape,
    get look() { return run.look; },
    boxWidth: () => (layout.hasBox() ? layout.canvas.width : 0),
    boxHeight: () => (layout.hasBox() ? layout.canvas.height : 0),
    takeRedraw: layout.takeRedraw,
    takeLookFrame: look.takeFrame,
    takeScreenshot: study.takeScreenshot,
    screenshot: study.saveScreenshot,
    speedDivisor: () => (controls.holding() ? 0 : study.speedDivisor()),
    takeStep: study.takeStep,
    replayTarget: study.replayTarget,
    replayKeys: study.replayKeys,
    replaying: study.replaying,
    study(heap, state) {
      study.received(heap, state);
      tell('study-state', heap, state);
    },
    refreshShown(number, mode) {
      if (layout.takePresented()) {
        run.drawn = number;
        tell('picture');
      }
      study.refreshShown(number);
      if (!run.replaying) run.latest = Math.max(run.latest, number);
      if (number === 1) {
        $('loading').hidden = true;
        layout.canvas.hidden = false;
        layout.paint();
      }
      run.refresh = number;
      run.mode = mode;
      tell('refresh-shown', number);
    },
    // Only with the virtual clock.
    refreshDigest(digest) {
      tell('digest', digest);
    },
    runEnded(exitCode) {
      keys.drop();
      runEnded(exitCode);
    },
    restartWanted: takeRestart,
    packs,
  };
}
