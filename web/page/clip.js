// A clip of the intro as the page shows it, in the look shown: the canvas recorded by the
// browser's own recorder at the intro's 70 refreshes a second, as WebM, or MP4 where the
// browser records only that; a line that counts what it has, and a stop button.
import { $, download, thenBlur } from './dom.js';
import { listen, run } from './run.js';

const RefreshRate = 70;
const Types = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm', 'video/mp4;codecs=avc1', 'video/mp4'];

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
    // A frame for each picture the page shows, none in between.
    const stream = canvas.captureStream(0);
    const [track] = stream.getVideoTracks();
    const recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: 12e6 });
    const parts = [];
    let bytes = 0, frames = 0;
    const began = performance.now();
    recording = { recorder, track };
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
      track.stop();
      recording = null;
      box.hidden = true;
      start.disabled = false;
      const suffix = type.startsWith('video/mp4') ? '.mp4' : '.webm';
      const blob = new Blob(parts, { type: type.split(';')[0] });
      download(blob, name() + suffix);
      say(`The clip is ${(blob.size / 1e6).toFixed(1)} MB, ${frames} frames.`);
    });
    recorder.start(1000);
    recording.frame = () => {
      ++frames;
      track.requestFrame();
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
