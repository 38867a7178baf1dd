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
  const { canvas, context } = layout;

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
  // browser shows.
  let browserFrames = 0, lookFrame = -1;
  const countFrame = () => {
    requestAnimationFrame(countFrame);
    ++browserFrames;
  };
  requestAnimationFrame(countFrame);

  return {
    // The crt look as the program drew it, at the canvas's size.
    present(heap, rgba, width, height) {
      if (run.look !== 'crt') return;
      if (width !== canvas.width || height !== canvas.height) {
        layout.wantRedraw();
        return;
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(heap.buffer, rgba, width * height * 4), width, height), 0, 0);
      workers.drawnByProgram();
      tell('look-picture', 'page');
    },
    offer: workers.offer,
    takeFrame() {
      const due = browserFrames !== lookFrame;
      lookFrame = browserFrames;
      return due;
    },
  };
}
