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
  // Opaque: the browser shows it without blending it over the page.
  const context = canvas.getContext('2d', { alpha: false });
  // The refresh as the program drew it, at the mode's own size, is kept in the program's memory,
  // where the program grows it into the canvas's 4:3 box in device pixels as the window does:
  // nearest neighbour by the whole factor that fits, a smooth stretch for the rest. Once for
  // each picture the browser shows, the last refresh given: the program's 70 a second outrun a
  // screen of 60, and a hidden page draws none.
  const kept = { at: 0, bytes: 0 }, grown = { at: 0, bytes: 0, image: null };
  // The refresh last grown into `grown`, while the canvas shows that as it is: only the rows
  // that changed since are grown and put again.
  const previous = { at: 0, bytes: 0 };
  let canvasGrown = false;
  // The program's scaler for a source and a box size.
  const scaler = { at: 0, sizes: [0, 0, 0, 0] };
  let sourceWidth = 0, sourceHeight = 0;
  // A box smaller than the mode on either axis is drawn by the 2D canvas instead, from the
  // whole-factor upscale of the refresh, halved (each halving averages pairs exactly) until no
  // larger than the box and then stretched: a bilinear shrink alone would all but skip some
  // columns or rows.
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  let sourceCurrent = false;  // the source canvas holds the kept refresh
  const upscaled = document.createElement('canvas');
  const upscaledContext = upscaled.getContext('2d');
  const halved = [0, 1].map(() => {
    const step = document.createElement('canvas');
    return { canvas: step, context: step.getContext('2d') };
  });
  let shape = null;  // the program's answer for the room and mode below
  let shapeFor = '';
  let redrawWanted = false;
  let presented = false;  // a picture arrived since the last refresh was counted
  let paintAsked = false, paintSharp = true;  // a refresh waits for the next browser frame

  // Room for `bytes` in the program's memory (which may grow, and with it HEAPU8 change).
  function reserve(buffer, bytes) {
    if (buffer.bytes === bytes) return;
    if (buffer.at !== 0) program._intro_page_buffer_free(buffer.at);
    buffer.at = program._intro_page_buffer(bytes);
    buffer.bytes = bytes;
    buffer.image = null;
  }
  const keptPixels = () => new Uint8ClampedArray(program.HEAPU8.buffer, kept.at, kept.bytes);

  function paint(drawSharp = true) {
    paintAsked = false;
    const rect = room.getBoundingClientRect();
    const roomTop = Math.ceil(rect.top + window.scrollY + 8) + 'px';
    if (room.style.getPropertyValue('--room-top') !== roomTop) room.style.setProperty('--room-top', roomTop);
    if (!programReady || sourceWidth === 0) return;
    const ratio = window.devicePixelRatio || 1;
    // The canvas lies on whole device pixels, and with a whole pixel ratio on whole CSS pixels
    // too (browsers that lay out in CSS pixels snap the canvas to them): anywhere else it is
    // resampled on its way to the screen and loses a row or column.
    const step = Number.isInteger(ratio) ? ratio : exactStep(ratio);
    const x0 = (rect.left + window.scrollX) * ratio, y0 = (rect.top + window.scrollY) * ratio;
    const left = Math.ceil(x0 / step - 1e-3) * step, top = Math.ceil(y0 / step - 1e-3) * step;
    const roomWidth = Math.max(0, Math.floor((x0 + rect.width * ratio) / step + 1e-3) * step - left);
    const roomHeight = Math.max(0, Math.floor((y0 + rect.height * ratio) / step + 1e-3) * step - top);
    const key = [roomWidth, roomHeight, sourceWidth, sourceHeight, ratio, x0, y0].join(' ');
    if (key !== shapeFor) {
      if (step > 1) {
        // The 4:3 box in whole CSS pixels, then the upscale for it in device pixels (whose own
        // 4:3 fit may be a pixel less on one side: the stretch then grows that pixel).
        program._intro_letterbox(roomWidth / step, roomHeight / step, sourceWidth, sourceHeight);
        const box = [shape[0] * step, shape[1] * step];
        program._intro_letterbox(box[0], box[1], sourceWidth, sourceHeight);
        [shape[0], shape[1]] = box;
      } else {
        program._intro_letterbox(roomWidth, roomHeight, sourceWidth, sourceHeight);
      }
      shapeFor = key;
      canvasGrown = false;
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
    if (width >= sourceWidth && height >= sourceHeight) {
      const bytes = width * height * 4;
      if (grown.bytes !== bytes || previous.bytes !== kept.bytes) canvasGrown = false;
      reserve(grown, bytes);
      reserve(previous, kept.bytes);
      const sizes = scaler.sizes;
      if (sizes[0] !== sourceWidth || sizes[1] !== sourceHeight || sizes[2] !== width || sizes[3] !== height) {
        if (scaler.at !== 0) program._intro_sharp_scaler_free(scaler.at);
        scaler.at = program._intro_sharp_scaler(sourceWidth, sourceHeight, width, height);
        scaler.sizes = [sourceWidth, sourceHeight, width, height];
      }
      let first = 0, end = height;
      if (canvasGrown) {
        const rows = program._intro_scale_sharp_changes(scaler.at, kept.at, previous.at, grown.at);
        first = rows & 0xFFFF;
        end = rows >>> 16;
      } else {
        program._intro_scale_sharp(scaler.at, kept.at, grown.at);
        program.HEAPU8.copyWithin(previous.at, kept.at, kept.at + kept.bytes);
      }
      const heap = program.HEAPU8.buffer;
      if (grown.image === null || grown.image.data.buffer !== heap || grown.image.width !== width) {
        grown.image = new ImageData(new Uint8ClampedArray(heap, grown.at, bytes), width, height);
      }
      if (end > first) context.putImageData(grown.image, 0, 0, 0, first, width, end - first);
      canvasGrown = true;
      return;
    }
    canvasGrown = false;
    if (!sourceCurrent) {
      if (source.width !== sourceWidth || source.height !== sourceHeight) {
        source.width = sourceWidth;
        source.height = sourceHeight;
      }
      sourceContext.putImageData(new ImageData(keptPixels(), sourceWidth, sourceHeight), 0, 0);
      sourceCurrent = true;
    }
    let picture = source;
    if (upWidth !== source.width || upHeight !== source.height) {
      if (upscaled.width !== upWidth || upscaled.height !== upHeight) {
        upscaled.width = upWidth;
        upscaled.height = upHeight;
      }
      upscaledContext.imageSmoothingEnabled = false;
      upscaledContext.drawImage(source, 0, 0, upWidth, upHeight);
      picture = upscaled;
    }
    const halveWidth = (w) => w > width && w <= source.width;
    const halveHeight = (h) => h > height && h <= source.height;
    let halvings = 0;
    while (halveWidth(picture.width) || halveHeight(picture.height)) {
      const step = halved[halvings++ % 2];
      const stepWidth = halveWidth(picture.width) ? picture.width >> 1 : picture.width;
      const stepHeight = halveHeight(picture.height) ? picture.height >> 1 : picture.height;
      if (step.canvas.width !== stepWidth || step.canvas.height !== stepHeight) {
        step.canvas.width = stepWidth;
        step.canvas.height = stepHeight;
      }
      step.context.imageSmoothingEnabled = true;
      step.context.imageSmoothingQuality = 'low';
      step.context.drawImage(picture, 0, 0, step.canvas.width, step.canvas.height);
      picture = step.canvas;
    }
    context.imageSmoothingEnabled = picture.width !== width || picture.height !== height;
    context.imageSmoothingQuality = 'low';
    context.drawImage(picture, 0, 0, width, height);
  }
  const repaint = () => paint();
  new ResizeObserver(repaint).observe(room);
  for (const name of ['resize', 'orientationchange', 'load']) window.addEventListener(name, repaint);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', repaint);

  function paintAtFrame(drawSharp) {
    paintSharp = drawSharp;
    if (paintAsked) return;
    paintAsked = true;
    requestAnimationFrame(() => {
      if (paintAsked) paint(paintSharp);
    });
  }

  // A refresh of width x height RGBA pixels is kept; `copy` puts it where kept.at points.
  function keep(width, height, copy) {
    reserve(kept, width * height * 4);
    sourceWidth = width;
    sourceHeight = height;
    copy(program.HEAPU8);
    sourceCurrent = false;
    presented = true;
    paintAtFrame(run.look !== 'crt');
  }
  // RGBA pixels of a picture at the mode's size, onto the page.
  const showSource = (rgba, width, height) => keep(width, height, (heap) => heap.set(rgba, kept.at));
  // A picture of the canvas's size (the crt look's), as it is.
  function showPicture(rgba, width, height) {
    context.putImageData(new ImageData(rgba, width, height), 0, 0);
    canvasGrown = false;
  }
  // A canvas whose memory the browser dropped comes back blank.
  canvas.addEventListener('contextrestored', () => {
    canvasGrown = false;
    if (run.look !== 'crt') paint();
    else redrawWanted = true;
  });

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
    canvas, paint, showSource, showPicture,
    // What the canvas shows, and the kept refresh: RGBA rows from the top.
    readCanvas() {
      if (paintAsked) paint(paintSharp);
      return { width: canvas.width, height: canvas.height,
        rgba: context.getImageData(0, 0, canvas.width, canvas.height).data };
    },
    readSource: () => ({ width: sourceWidth, height: sourceHeight,
      rgba: kept.at === 0 ? new Uint8ClampedArray(0) : keptPixels().slice() }),
    leaveTapsTo(owns) { ownTap = owns; },
    // The program's refresh, at the mode's size, copied from where the program drew it: the
    // program may draw there again before the browser's next picture.
    present(heap, rgba, width, height) {
      keep(width, height, (current) => current.copyWithin(kept.at, rgba, rgba + width * height * 4));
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
