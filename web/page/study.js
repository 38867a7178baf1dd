// The study panel: the program's clock (pause, step, slow motion), the run's timeline, going
// back in it by a replay, screenshots of the shown refresh, and live views of the intro's state.
import { $, remember, remembered, thenBlur } from './dom.js';
import { program, programReady } from './loader.js';
import { listen, run, runGoesOn, tell } from './run.js';
import { readStudyState, studyRefresh } from './study_state.js';

// A 6-bit DAC component as the canvas shows it: the program's own conversion.
export const dacToByte = (value) => program._intro_dac_to_byte(value);

// The characters the font draws as ornaments, as the picture shows them.
const Ornaments = { '@': '●', '*': '✦', '$': '∷' };
export const plainText = (text) => text.replace(/[@*$]/g, (c) => Ornaments[c]);

const Patterns = ['flip', 'centre wipe', 'split slide', 'zoom', 'fold', 'blinds', 'drum roll', 'dissolve'];
// The band is rows 47 to 67 of the composition, and the blitter cuts glyphs at the bottom one:
// the base line.
const BaseLine = 67, BandTop = 47;

export function setupStudy({ layout, keys, address }) {
  const { virtualClock } = address;
  const study = $('study'), toggle = $('study-toggle');
  const pauseButton = $('pause'), stepButton = $('step'), speedSelect = $('speed');
  const timeline = $('timeline'), timelineText = $('timeline-text');
  let open = false;
  let steps = 0;
  let pendingReplay = null, activeReplay = null;
  let screenshotWanted = false;
  let studyAt = null;  // where the program keeps its study state
  let drawnFor = -1;
  let dragging = false;
  listen('new-run', () => {
    pendingReplay = activeReplay = null;
  });

  function setOpen(value, keep) {
    open = value;
    study.hidden = !value;
    document.body.classList.toggle('studying', value);
    toggle.setAttribute('aria-expanded', String(value));
    toggle.setAttribute('aria-pressed', String(value));
    // Closed, the panel leaves no clock stopped or slowed that the visitor cannot see.
    if (!value) {
      setPaused(false);
      setSpeed(1);
    }
    if (keep) remember('intro-study', value ? 'open' : 'closed');
    layout.paint();
    drawnFor = -1;
  }
  function setPaused(paused) {
    run.paused = paused;
    pauseButton.setAttribute('aria-pressed', String(paused));
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
  }
  function setSpeed(divisor) {
    run.speed = divisor;
    speedSelect.value = String(divisor);
  }
  toggle.addEventListener('click', thenBlur(() => setOpen(!open, true)));
  pauseButton.addEventListener('click', thenBlur(() => setPaused(!run.paused)));
  stepButton.addEventListener('click', thenBlur(() => {
    setPaused(true);
    ++steps;
  }));
  speedSelect.addEventListener('change', () => setSpeed(Number(speedSelect.value)));
  // The program draws the screenshot of the refresh it names, which a late retrace may have
  // left off the canvas, before it computes another.
  $('shot').addEventListener('click', thenBlur(() => {
    if (run.refresh > 0) screenshotWanted = true;
  }));
  if (virtualClock) {
    // The virtual clock keeps no time to pause or slow, and its run has no visitor's keys.
    for (const control of [pauseButton, stepButton, speedSelect, timeline]) control.disabled = true;
  }

  // The shown refresh as a PNG.
  function download(picture, refresh) {
    picture.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `intro-refresh-${refresh}.png`;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // Going back: the program replays the run up to the refresh with the keys it took, then
  // goes on from there, paused if the visitor paused.
  function goTo(target) {
    if (virtualClock || !programReady || run.latest === 0) return;
    target = Math.max(1, Math.min(run.latest, Math.round(target)));
    if (target === run.refresh && !run.replaying) return;
    pendingReplay = { target, keys: run.keyLog.map((key) => key.slice()) };
    run.replaying = true;
    tell('replay');
    run.replayedTo = 0;
    keys.drop();
    runGoesOn();
  }
  timeline.addEventListener('pointerdown', () => { dragging = true; });
  // A drag that ends where it began changes nothing, and fires no change.
  for (const name of ['pointerup', 'pointercancel']) window.addEventListener(name, () => { dragging = false; });
  timeline.addEventListener('input', () => {
    timelineText.textContent = `Go back to refresh ${timeline.value} of ${run.latest}`;
  });
  timeline.addEventListener('change', () => {
    dragging = false;
    goTo(Number(timeline.value));
  });

  const read = () => readStudyState(studyAt);
  const paletteView = $('palette-view'), depthView = $('depth-view');
  function draw(s) {
    // Palette: 32 entries a row; the swing's entries 128 to 207 framed.
    const p = paletteView.getContext('2d');
    const cw = paletteView.width / 32, ch = paletteView.height / 8;
    p.fillStyle = '#000';
    p.fillRect(0, 0, paletteView.width, paletteView.height);
    for (let e = 0; e < 256; ++e) {
      const [r, g, b] = [0, 1, 2].map((c) => dacToByte(s.palette[e * 3 + c]));
      const x = (e % 32) * cw, y = Math.floor(e / 32) * ch;
      p.fillStyle = `rgb(${r}, ${g}, ${b})`;
      p.fillRect(x + 1, y + 1, cw - 2, ch - 2);
    }
    // One outline around the swing's entries: rows 4 and 5 whole, and row 6 up to entry 207.
    const swingEnd = (207 % 32) + 1;
    p.strokeStyle = '#fc6';
    p.lineWidth = 2;
    p.beginPath();
    p.moveTo(1, 4 * ch);
    p.lineTo(32 * cw - 1, 4 * ch);
    p.lineTo(32 * cw - 1, 6 * ch);
    p.lineTo(swingEnd * cw, 6 * ch);
    p.lineTo(swingEnd * cw, 7 * ch);
    p.lineTo(1, 7 * ch);
    p.closePath();
    p.stroke();
    const swinging = s.detailLevel >= 2;
    $('swing-text').innerHTML = `<span class="mark">Outlined</span>: entries 128 to 207, the colour swing. ` +
      (swinging
        ? `Moving towards ${s.swingTowardsPlain ? 'their own colours' : 'red and blue exchanged'}: ${64 - s.swingTimer} of its 64 refreshes done.`
        : `Still: detail level ${s.detailLevel + 1} has no colour swing.`);

    // Depth wave: each slot at its line position, its glyph's rows from its depth, cut at the
    // base line.
    const d = depthView.getContext('2d');
    const W = depthView.width, H = depthView.height;
    d.fillStyle = '#000';
    d.fillRect(0, 0, W, H);
    const rowTop = BandTop - 2, rowBottom = 78;
    const yOf = (row) => 8 + (row - rowTop) * (H - 24) / (rowBottom - rowTop);
    const xOf = (pos) => 10 + (pos + 200) * (W - 20) / 400;
    d.fillStyle = '#1c2733';
    d.fillRect(0, yOf(BandTop), W, yOf(BaseLine + 1) - yOf(BandTop));
    const points = [];
    s.depths.forEach((z, k) => {
      const pos = s.originX + (k + 1) * s.glyphWidth;
      // The glyph's first and last rows at depth z, as the scroller projects them.
      const top = program._intro_glyph_top(z, s.glyphHeight);
      const bottom = program._intro_glyph_bottom(z, s.glyphHeight);
      const x = xOf(pos), w = Math.max(2, (W - 20) / 400 * s.glyphWidth * 256 / z - 2);
      d.fillStyle = '#4a7';
      d.fillRect(x - w / 2, yOf(top), w, yOf(Math.min(bottom, BaseLine) + 1) - yOf(top));
      if (bottom > BaseLine) {
        d.fillStyle = '#253';
        d.fillRect(x - w / 2, yOf(BaseLine + 1), w, yOf(bottom + 1) - yOf(BaseLine + 1));
      }
      points.push([x, yOf(top)]);
    });
    d.strokeStyle = '#fc6';
    d.lineWidth = 1.5;
    d.beginPath();
    points.forEach(([x, y], i) => (i ? d.lineTo(x, y) : d.moveTo(x, y)));
    d.stroke();
    d.strokeStyle = '#f66';
    d.beginPath();
    d.moveTo(0, yOf(BaseLine + 1));
    d.lineTo(W, yOf(BaseLine + 1));
    d.stroke();
    d.font = '11px system-ui, sans-serif';
    d.fillStyle = '#f88';
    d.fillText('base line, row 67', 4, H - 4);
    d.fillStyle = '#aaa';
    d.textAlign = 'right';
    d.fillText('near: high · far: sunk and cut', W - 4, H - 4);
    d.textAlign = 'left';
    $('depth-values').textContent = s.depths.join(' ');

    const pattern = `${Patterns[s.patternIndex]} (pattern ${s.patternIndex + 1} of 8)`;
    $('panel-text').textContent = (s.transitionCounter === 0
      ? `Holding: ${s.holdTimer} ${s.holdTimer === 1 ? 'refresh' : 'refreshes'} until the next transition, ${pattern}.`
      : `Transition ${pattern}: step ${s.patternSteps - s.transitionCounter} of ${s.patternSteps}, one each refresh; the message changes at step ${s.patternSteps - s.patternSwitch}.`) +
      (s.shownEntry === 255 ? ' No message shown yet.' : ` Shown: message ${s.shownEntry + 1}, “${plainText(s.text)}”.`);
    $('scroll-text').textContent = `Speed: ${s.speed} ${s.speed === 1 ? 'pixel' : 'pixels'} each refresh. At the left edge: “${plainText(String.fromCharCode(s.leftCharacter))}”, ` +
      `character ${s.startIndex + 1} of the scroll text. Detail level ${s.detailLevel + 1}.`;
  }

  // The panel follows the run once for each picture the browser shows.
  function frame() {
    requestAnimationFrame(frame);
    if (!open) return;
    if (!dragging) {
      timeline.max = String(Math.max(1, run.latest));
      timeline.value = String(run.replaying && activeReplay ? activeReplay.target : run.refresh);
      timelineText.textContent = run.replaying
        ? `Going back: refresh ${run.replayedTo || 0} of ${(activeReplay || pendingReplay || { target: 0 }).target}…`
        : `Refresh ${run.refresh} of ${run.latest}${run.paused ? ', paused' : run.speed > 1 ? `, 1/${run.speed} speed` : ''}`;
    }
    const number = studyRefresh(studyAt);
    if (number === 0 || number === drawnFor || run.replaying) return;
    const s = read();
    if (s) {
      tell('study-shown', s);
      drawnFor = s.refresh;
      draw(s);
    }
  }
  requestAnimationFrame(frame);
  const stored = remembered('intro-study');
  setOpen(address.study === 'open' || (address.study !== 'closed' && stored === 'open'), false);

  return {
    goTo, read,
    // What the program asks of the clock and the timeline.
    speedDivisor: () => (run.paused ? 0 : run.speed),
    takeStep() {
      if (steps === 0) return false;
      --steps;
      return true;
    },
    replayTarget: () => (pendingReplay ? pendingReplay.target : -1),
    replayKeys: () => (pendingReplay ? pendingReplay.keys : []),
    replaying(refresh, target) {
      if (refresh === 0 && pendingReplay && pendingReplay.target === target) {
        activeReplay = pendingReplay;
        pendingReplay = null;
      }
      run.replayedTo = refresh;
    },
    // The replay is over once it has shown the refresh gone back to.
    refreshShown(number) {
      if (activeReplay && number >= activeReplay.target) {
        activeReplay = null;
        run.replaying = false;
      }
    },
    // The program's state after a main-loop frame.
    received(heap, state) {
      studyAt = { heap, state };
    },
    // The look of the screenshot wanted (web_page.hpp): in the sharp look the exact picture at
    // the mode's own size, in the crt look the monitor's picture at 1280 x 960, either mode.
    takeScreenshot() {
      const wanted = screenshotWanted;
      screenshotWanted = false;
      return wanted ? (run.look === 'crt' ? 1 : 2) : 0;
    },
    saveScreenshot(rgba, width, height, refresh) {
      const picture = document.createElement('canvas');
      picture.width = width;
      picture.height = height;
      picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      download(picture, refresh);
    },
  };
}
