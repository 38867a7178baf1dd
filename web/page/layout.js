// The picture's place on the page: the refresh as the program drew it, grown into the largest
// 4:3 box the room leaves (the program's letterbox), in device pixels; and full screen.
import { $, thenBlur } from './dom.js';
import { program, programReady } from './loader.js';
import { run } from './run.js';

// Chromium lays the page out in 1/64 CSS pixel: at a ratio that is not whole, a place or a size
// lands on a whole device pixel only at multiples of this many device pixels (5 at 1.25, 3 at
// 1.5); 1 where no small multiple does, and the nearest device pixel is the best there is.
export function exactStep(ratio) {
  for (let pixels = 1; pixels <= 64; ++pixels) {
    const units = pixels / ratio * 64;
    if (Math.abs(units - Math.round(units)) < 1e-6) return pixels;
  }
  return 1;
}

export function setupLayout() {
  const room = $('room'), canvas = $('canvas');
  const context = canvas.getContext('2d');
  // The refresh as the program drew it, at the mode's own size; the whole-factor upscale of it;
  // and the canvas, which holds the 4:3 box in device pixels. Nearest neighbour grows the
  // pixels, a smooth stretch covers the rest, as in the window.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const upscaled = document.createElement('canvas');
  const upscaledContext = upscaled.getContext('2d');
  const halved = [0, 1].map(() => {
    const step = document.createElement('canvas');
    return { canvas: step, context: step.getContext('2d') };
  });
  let image = null;
  let shape = null;  // the program's answer for the room and mode below
  let shapeFor = '';
  let redrawWanted = false;
  let presented = false;  // a picture arrived since the last refresh was counted

  function paint(drawSharp = true) {
    const rect = room.getBoundingClientRect();
    const roomTop = Math.ceil(rect.top + window.scrollY + 8) + 'px';
    if (room.style.getPropertyValue('--room-top') !== roomTop) room.style.setProperty('--room-top', roomTop);
    if (!programReady || source.width === 0) return;
    const ratio = window.devicePixelRatio || 1;
    // The canvas lies on whole device pixels, and with a whole pixel ratio on whole CSS pixels
    // too (browsers that lay out in CSS pixels snap the canvas to them): anywhere else it is
    // resampled on its way to the screen and loses a row or column.
    const step = Number.isInteger(ratio) ? ratio : exactStep(ratio);
    const x0 = (rect.left + window.scrollX) * ratio, y0 = (rect.top + window.scrollY) * ratio;
    const left = Math.ceil(x0 / step - 1e-3) * step, top = Math.ceil(y0 / step - 1e-3) * step;
    const roomWidth = Math.max(0, Math.floor((x0 + rect.width * ratio) / step + 1e-3) * step - left);
    const roomHeight = Math.max(0, Math.floor((y0 + rect.height * ratio) / step + 1e-3) * step - top);
    const key = [roomWidth, roomHeight, source.width, source.height, ratio, x0, y0].join(' ');
    if (key !== shapeFor) {
      if (step > 1) {
        // The 4:3 box in whole CSS pixels, then the upscale for it in device pixels (whose own
        // 4:3 fit may be a pixel less on one side: the stretch then grows that pixel).
        program._intro_letterbox(roomWidth / step, roomHeight / step, source.width, source.height);
        const box = [shape[0] * step, shape[1] * step];
        program._intro_letterbox(box[0], box[1], source.width, source.height);
        [shape[0], shape[1]] = box;
      } else {
        program._intro_letterbox(roomWidth, roomHeight, source.width, source.height);
      }
      shapeFor = key;
      const [width, height] = shape;
      canvas.width = Math.max(1, width);
      canvas.height = Math.max(1, height);
      canvas.style.width = (width / ratio) + 'px';
      canvas.style.height = (height / ratio) + 'px';
      const offset = (room, box) => Math.floor((room - box) / 2 / step) * step;
      canvas.style.left = ((left + offset(roomWidth, width) - x0) / ratio) + 'px';
      canvas.style.top = ((top + offset(roomHeight, height) - y0) / ratio) + 'px';
      // The crt look is drawn by the program at the canvas's size: the sharp picture stands
      // in until it is.
      if (run.look === 'crt') {
        redrawWanted = true;
        drawSharp = true;
      }
    }
    if (!drawSharp) return;
    const [width, height, upWidth, upHeight] = shape;
    let grown = source;
    if (upWidth !== source.width || upHeight !== source.height) {
      if (upscaled.width !== upWidth || upscaled.height !== upHeight) {
        upscaled.width = upWidth;
        upscaled.height = upHeight;
      }
      upscaledContext.imageSmoothingEnabled = false;
      upscaledContext.drawImage(source, 0, 0, upWidth, upHeight);
      grown = upscaled;
    }
    // Below the mode's own size a bilinear stretch would all but skip some columns or rows, so
    // the picture is first halved (each halving averages pairs exactly) until it is no larger
    // than the box, and the stretch then only grows it.
    const halveWidth = (w) => w > width && w <= source.width;
    const halveHeight = (h) => h > height && h <= source.height;
    let halvings = 0;
    while (halveWidth(grown.width) || halveHeight(grown.height)) {
      const step = halved[halvings++ % 2];
      const stepWidth = halveWidth(grown.width) ? grown.width >> 1 : grown.width;
      const stepHeight = halveHeight(grown.height) ? grown.height >> 1 : grown.height;
      if (step.canvas.width !== stepWidth || step.canvas.height !== stepHeight) {
        step.canvas.width = stepWidth;
        step.canvas.height = stepHeight;
      }
      step.context.imageSmoothingEnabled = true;
      step.context.imageSmoothingQuality = 'low';
      step.context.drawImage(grown, 0, 0, step.canvas.width, step.canvas.height);
      grown = step.canvas;
    }
    context.imageSmoothingEnabled = grown.width !== width || grown.height !== height;
    context.imageSmoothingQuality = 'low';
    context.drawImage(grown, 0, 0, width, height);
  }
  const repaint = () => paint();
  new ResizeObserver(repaint).observe(room);
  for (const name of ['resize', 'orientationchange', 'load']) window.addEventListener(name, repaint);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', repaint);

  // RGBA pixels of a picture at the mode's size, onto the page.
  function showSource(rgba, width, height) {
    if (source.width !== width || source.height !== height) {
      source.width = width;
      source.height = height;
      image = null;
    }
    if (image === null || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset) {
      image = new ImageData(rgba, width, height);
    }
    sourceContext.putImageData(image, 0, 0);
    presented = true;
    paint(run.look !== 'crt');
  }

  // Full screen from its button, a double-click, or a double tap: touch screens do not always
  // turn one into dblclick, and where they do it comes after the page's own and must not switch
  // back.
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (room.requestFullscreen) room.requestFullscreen().catch(() => {});
  }
  $('full').addEventListener('click', thenBlur(toggleFullScreen));
  let lastTap = -1000, lastTouchToggle = -1000;
  let ownTap = () => false;  // the controls over the picture that taps work instead
  room.addEventListener('dblclick', (event) => {
    if (!ownTap(event.target) && event.timeStamp - lastTouchToggle > 600) toggleFullScreen();
  });
  room.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch' || ownTap(event.target)) return;
    const now = event.timeStamp;
    if (now - lastTap < 350) {
      lastTap = -1000;
      lastTouchToggle = now;
      toggleFullScreen();
    } else {
      lastTap = now;
    }
  });

  return {
    canvas, context, source, sourceContext, paint, showSource,
    leaveTapsTo(owns) { ownTap = owns; },
    // The program's refresh, at the mode's size. The ImageData is a view of the program's own
    // pixels: nothing is copied on the way to the canvas but by putImageData itself. A view made
    // before the program's memory grew is stale.
    present(heap, rgba, width, height) {
      const current = image !== null && image.data.buffer === heap.buffer &&
        image.data.byteOffset === rgba && image.width === width && image.height === height;
      showSource(current ? image.data : new Uint8ClampedArray(heap.buffer, rgba, width * height * 4),
        width, height);
    },
    // The program's letterbox, as it answers the calls in paint.
    setShape(width, height, upWidth, upHeight) { shape = [width, height, upWidth, upHeight]; },
    // The box is laid out and shown, as the crt look's pictures need it.
    hasBox: () => shape !== null && !canvas.hidden,
    // The program's crt picture for the canvas is due again: a new size, look, or a picture the
    // workers could not draw.
    wantRedraw() { redrawWanted = true; },
    takeRedraw() {
      const wanted = redrawWanted;
      redrawWanted = false;
      return wanted;
    },
    // A picture was shown since this was last asked.
    takePresented() {
      const was = presented;
      presented = false;
      return was;
    },
  };
}
