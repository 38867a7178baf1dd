// A clip of the intro as the page shows it, in the look shown: the canvas recorded by the
// browser's own recorder, a frame for each picture shown, which the intro shows at 70 a second;
// WebM, or MP4 where the browser records only that; a line that counts what it has, and a stop
// button.
import { $, download, thenBlur } from './dom.js';
import { listen, run } from './run.js';

const RefreshRate = 70;
// VP9 first: Chromium's recorder keeps up with it at the canvas's sizes, where with VP8 it drops
// nearly every frame.
const Types = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm', 'video/mp4;codecs=avc1', 'video/mp4'];

// The recorder's track and how to give it the canvas's picture. A track the page writes
// frames to takes each picture as it is drawn; a capture of the canvas, where the browser has
// no such track, takes at most one picture for each that the browser paints, which may be fewer.
function canvasTrack(canvas) {
  if (typeof MediaStreamTrackGenerator === 'function' && typeof VideoFrame === 'function') {
    const track = new MediaStreamTrackGenerator({ kind: 'video' });
    const writer = track.writable.getWriter();
    return {
      track,
      frame(refresh) {
        const frame = new VideoFrame(canvas, { timestamp: Math.round(refresh * 1e6 / RefreshRate) });
        writer.write(frame).catch(() => frame.close());
      },
      stop() { writer.close().catch(() => {}); },
    };
  }
  const [track] = canvas.captureStream(0).getVideoTracks();
  return { track, frame: () => track.requestFrame(), stop: () => track.stop() };
}

export function setupClip({ canvas, say, name }) {
  const box = $('clip'), text = $('clip-text'), start = $('maker-clip');
  let recording = null;

  function stop() {
    if (recording && recording.recorder.state !== 'inactive') recording.recorder.stop();
  }
  function begin() {
    if (recording) return;
    const type = typeof MediaRecorder === 'undefined' || !canvas.captureStream ? undefined
      : Types.find((candidate) => MediaRecorder.isTypeSupported(candidate));
    if (!type) {
      say('This browser cannot record the picture.');
      return;
    }
    const source = canvasTrack(canvas);
    const recorder = new MediaRecorder(new MediaStream([source.track]), { mimeType: type, videoBitsPerSecond: 12e6 });
    const parts = [];
    let bytes = 0, frames = 0;
    const began = performance.now();
    const show = () => {
      const seconds = (performance.now() - began) / 1000;
      text.textContent = `Recording: ${seconds.toFixed(1)} s, ${frames} frames, ${(bytes / 1e6).toFixed(1)} MB`;
    };
    const timer = setInterval(show, 250);
    recorder.addEventListener('dataavailable', (event) => {
      if (event.data.size === 0) return;
      parts.push(event.data);
      bytes += event.data.size;
    });
    recorder.addEventListener('stop', () => {
      clearInterval(timer);
      source.stop();
      recording = null;
      box.hidden = true;
      start.disabled = false;
      const blob = new Blob(parts, { type: type.split(';')[0] });
      download(blob, name() + (type.startsWith('video/mp4') ? '.mp4' : '.webm'));
      say(`The clip has ${frames} frames, ${(blob.size / 1e6).toFixed(1)} MB.`);
    });
    recorder.start(1000);
    recording = {
      recorder,
      frame() {
        ++frames;
        source.frame(run.refresh);
      },
    };
    start.disabled = true;
    box.hidden = false;
    show();
  }
  // The canvas changes with each picture in the sharp look, and in the crt look when its picture
  // of the refresh is drawn.
  listen('picture', () => { if (recording && run.look !== 'crt') recording.frame(); });
  listen('look-picture', () => { if (recording && run.look === 'crt') recording.frame(); });
  $('clip-stop').addEventListener('click', thenBlur(stop));
  return { start: begin, stop };
}
