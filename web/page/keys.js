// The intro's keys: from the keyboard and the buttons under the picture to the program's
// keyboard buffer, and the log of the keys the program took, which the study panel's timeline
// replays.
import { thenBlur } from './dom.js';
import { run, tell } from './run.js';

// The character code a key event stands for, as the PC keyboard gives it: printable characters
// as typed, Enter, Escape and Backspace their control codes, F13 and up and cursor keys 0.
// null for what types nothing (modifiers alone, dead keys) and for the browser's keys: F1 to
// F12, Tab, and anything with Ctrl, Alt or Meta.
export function introKeyCode(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = event.key;
  if (key === 'Tab' || /^F([1-9]|1[0-2])$/.test(key)) return null;
  const named = { Enter: 0x0d, Escape: 0x1b, Backspace: 0x08 };
  if (Object.prototype.hasOwnProperty.call(named, key)) return named[key];
  if ([...key].length === 1) {
    const c = key.codePointAt(0);
    return c >= 0x20 && c < 0x7f ? c : 0;
  }
  if (/^F(1[3-9]|2[0-4])$/.test(key)) return 0;
  const noCharacter = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                       'PageUp', 'PageDown', 'Insert', 'Delete'];
  return noCharacter.includes(key) ? 0 : null;
}

// A character code as intro-record's key scripts name it.
export function keyName(code) {
  const named = { 0x20: 'Space', 0x0d: 'Enter', 0x1b: 'Esc', 0x08: 'Backspace', 0x09: 'Tab', 0: 'Up' };
  return Object.prototype.hasOwnProperty.call(named, code) ? named[code] : String.fromCharCode(code);
}

// The run's keys as intro-record's --keys takes them.
export const keyScript = () => run.keyLog.map(([at, code]) => `${at}:${keyName(code)}`).join(' ');

// The keyboard's buffer holds 15 keys (src/display/key_buffer.hpp); the program takes those
// that fit at its next poll, so a key past the 15th waiting here would be lost there anyway.
const keyBufferKeys = 15;

export function setupKeys({ virtualClock }) {
  // The keys typed that the program has yet to take: its display reads this array itself
  // (web/intro_library.js).
  const waiting = [];

  function type(code) {
    // Nothing waits for a program that shows no picture yet or has ended.
    if (!run.running || virtualClock || run.refresh === 0) return;
    tell('typed', code);
    if (waiting.length < keyBufferKeys) waiting.push(code);
  }
  for (const button of document.querySelectorAll('#controls [data-code], #strip [data-code]')) {
    button.addEventListener('click', thenBlur(() => type(Number(button.dataset.code))));
  }
  window.addEventListener('keydown', (event) => {
    const code = introKeyCode(event);
    if (code === null) return;
    // What is typed into a text field, or anywhere in the maker (its menus take letters), is theirs.
    const focused = document.activeElement;
    if (focused && focused.matches('textarea, input[type="text"], #maker *')) return;
    // Enter and Space work the control that has the focus, as in any page.
    if ((code === 0x0d || code === 0x20) && focused && focused.matches('button, a, select')) return;
    // Cursor keys move the timeline or the speed when they have the focus.
    if (code === 0 && focused && focused.matches('input, select')) return;
    event.preventDefault();
    type(code);
  });

  return {
    waiting,
    // The program takes the first waiting key, after the refresh shown.
    take() {
      tell('key-taken', run.refresh);
      const code = waiting.shift();
      // A key of the visitor's own ends the run's replayed future.
      run.keyLog = run.keyLog.filter(([at]) => at <= run.refresh);
      run.keyLog.push([run.refresh, code]);
      run.latest = run.refresh;
      return code;
    },
    drop() { waiting.length = 0; },
  };
}
