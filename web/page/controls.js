// The intro's buttons as they can work: disabled until the first picture and after the end,
// rather than keeping keys for later; full screen's strip of controls, which fades when left
// alone; and, where the visitor asks for less motion, the run held on its first picture until
// Play.
import { $, thenBlur } from './dom.js';
import { listen, run } from './run.js';

const StripShownMs = 3000;

export function setupControls({ layout, address }) {
  const room = $('room'), strip = $('strip'), play = $('play');

  // The strip carries the intro's keys as the buttons under the picture do: keys.js makes both
  // type.
  const hint = strip.querySelector('.hint');
  for (const button of document.querySelectorAll('#controls [data-code]')) {
    const copy = button.cloneNode(true);
    copy.classList.remove('span2');
    strip.insertBefore(copy, hint);
  }
  const keyButtons = [...document.querySelectorAll('#controls [data-code], #strip [data-code]')];
  let enabled = null;
  function update() {
    const can = run.running && run.refresh > 0;
    if (can === enabled) return;
    enabled = can;
    for (const button of keyButtons) button.disabled = !can;
  }
  update();
  for (const what of ['refresh-shown', 'new-run', 'running']) listen(what, update);

  // Full screen: the strip shows on entering it and on each touch or move of the mouse, and
  // fades a few seconds after the last.
  let fadeTimer = 0;
  function showStrip() {
    if (strip.hidden) return;
    strip.classList.remove('faded');
    clearTimeout(fadeTimer);
    fadeTimer = setTimeout(() => strip.classList.add('faded'), StripShownMs);
  }
  document.addEventListener('fullscreenchange', () => {
    strip.hidden = document.fullscreenElement !== room;
    if (strip.hidden && strip.contains(document.activeElement)) document.activeElement.blur();
    showStrip();
  });
  for (const name of ['pointerdown', 'pointermove']) room.addEventListener(name, showStrip);
  $('leave-full').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  });

  // Less motion: the first picture stays until the visitor plays the intro or types a key.
  let held = !address.virtualClock && window.matchMedia &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  function release() {
    if (!held) return;
    held = false;
    if (document.activeElement === play) play.blur();
    play.hidden = true;
  }
  listen('refresh-shown', (number) => {
    if (held && number === 1) {
      play.hidden = false;
      play.focus();
    }
  });
  listen('typed', release);
  play.addEventListener('click', thenBlur(release));

  return {
    // The run waits on its first picture.
    holding: () => held && run.refresh >= 1,
    // layout.js's double tap leaves these to their own work.
    ownsTap: (target) => target instanceof Element && target.closest('#strip, #play, #ended') !== null,
  };
}
