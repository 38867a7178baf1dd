// The crt look's workers. A crt picture costs about a refresh's time in WebAssembly, so a few
// workers draw them, each with its own crt-look.wasm (the same picture::CrtLook; its side is
// web/crt_look_worker.js); every shown refresh goes to the next free one, and a picture reaches
// the canvas only if it is newer than the one there. Where workers cannot start or fail
// (file://, an old browser) the program draws the look itself.
import { run, tell } from './run.js';

export function setupCrtWorkers({ layout, virtualClock }) {
  const { canvas } = layout;
  const workers = [];
  let seq = 0, shownSeq = 0, waiting = null, tried = false;
  // One refresh goes to the workers for each picture the browser shows, the last one offered:
  // the program's 70 a second outrun a screen of 60, and a hidden page draws none. A frame whose
  // refresh went asks for the next one at once, so that a refresh offered late in it still goes
  // in time for that one.
  let frameDue = false, frameAsked = false;
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => {
      frameAsked = false;
      frameDue = true;
      send();
      if (!frameDue) askFrame();
    });
  }

  function start() {
    if (tried) return;
    tried = true;
    if (typeof Worker !== 'function' || virtualClock) return;
    const count = Math.max(2, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
    try {
      for (let i = 0; i < count; ++i) {
        const entry = { worker: new Worker('crt-look.js'), ready: false, busy: false };
        entry.worker.onmessage = (event) => answer(entry, event.data);
        entry.worker.onerror = (event) => {
          event.preventDefault();
          stop(event.message || 'crt-look.js could not start');
        };
        workers.push(entry);
      }
    } catch (error) {
      stop(String(error));
    }
  }
  function stop(why) {
    if (workers.length === 0) return;
    console.warn(`The crt look is drawn on the page's own thread: ${why}`);
    for (const entry of workers) entry.worker.terminate();
    workers.length = 0;
    waiting = null;
    tell('look-workers', 0);
    // What they had yet to draw is drawn by the program.
    layout.wantRedraw();
  }
  function send() {
    if (!waiting) return;
    if (!frameDue) {
      askFrame();
      return;
    }
    const free = workers.find((entry) => entry.ready && !entry.busy);
    if (!free) return;
    frameDue = false;
    free.busy = true;
    free.worker.postMessage(waiting, [waiting.pixels, waiting.palette]);
    waiting = null;
  }
  function answer(entry, message) {
    if (message.error) {
      stop(message.error);
      return;
    }
    if (message.ready) {
      entry.ready = true;
      tell('look-workers', workers.filter((w) => w.ready).length);
      send();
      return;
    }
    entry.busy = false;
    send();
    if (message.seq > shownSeq && run.look === 'crt') {
      if (message.width === canvas.width && message.height === canvas.height) {
        layout.showPicture(new Uint8ClampedArray(message.rgba), message.width, message.height);
        shownSeq = message.seq;
        tell('look-picture', 'workers', message.number);
      } else {
        layout.wantRedraw();
      }
    }
    entry.worker.postMessage({ spare: message.rgba }, [message.rgba]);
  }

  return {
    start,
    // A refresh for the workers to draw (the program's pixels, palette and mode): false where
    // none can. Waiting for a free worker, a newer refresh takes the place of an older one.
    offer(heap, pixels, count, palette, mode, number) {
      if (!workers.some((entry) => entry.ready) || !layout.hasBox()) return false;
      waiting = { seq: ++seq, width: canvas.width, height: canvas.height, mode, number,
        pixels: heap.slice(pixels, pixels + count).buffer, palette: heap.slice(palette, palette + 768).buffer };
      send();
      return true;
    },
    // The program drew the look itself: pictures the workers are still drawing are of older
    // refreshes than this one.
    drawnByProgram() { shownSeq = ++seq; },
  };
}
