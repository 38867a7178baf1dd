// The look: sharp pixels, or the VGA monitor's scanlines and mask (the crt look), which the
// program or the workers draw at the canvas's size. The address's look= chooses it first, then
// the visitor's last choice where the browser lets the page keep it.
import { setupCrtWorkers } from './crt_workers.js';
import { $, remember, remembered, thenBlur } from './dom.js';
import { run, tell } from './run.js';

export function setupLook({ layout, address }) {
  const stored = remembered('intro-look');
  run.look = address.look === 'crt' || address.look === 'sharp' ? address.look : stored === 'crt' ? 'crt' : 'sharp';
  const workers = setupCrtWorkers({ layout, virtualClock: address.virtualClock });
  const { canvas } = layout;

  const button = $('look');
  function setLook(value, keep) {
    if (value === 'crt') workers.start();
    run.look = value;
    button.setAttribute('aria-pressed', String(value === 'crt'));
    if (keep) remember('intro-look', value);
    layout.wantRedraw();
    if (value === 'sharp') layout.paint();
  }
  setLook(run.look, false);
  button.addEventListener('click', thenBlur(() => setLook(run.look === 'crt' ? 'sharp' : 'crt', true)));

  // Where the program draws the look itself, it does so at most once for each picture the
  // browser shows; the browser is asked for its next picture only then, so that a page in the
  // sharp look has no frame callback of this.
  let frameSeen = true, frameAsked = false;
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => {
      frameAsked = false;
      frameSeen = true;
    });
  }

  return {
    // The crt look as the program drew it, at the canvas's size.
    present(heap, rgba, width, height) {
      if (run.look !== 'crt') return;
      if (width !== canvas.width || height !== canvas.height) {
        layout.wantRedraw();
        return;
      }
      layout.showPicture(new Uint8ClampedArray(heap.buffer, rgba, width * height * 4), width, height);
      workers.drawnByProgram();
      tell('look-picture', 'page');
    },
    offer: workers.offer,
    takeFrame() {
      const due = frameSeen;
      frameSeen = false;
      askFrame();
      return due;
    },
  };
}
