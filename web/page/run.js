// The page's record of the run, which its modules share; a run's end and the next one; and what
// the modules tell of their work to whoever listens (the test hooks, test_hooks.js, and the
// modules that keep something for one run only).
import { $ } from './dom.js';
import { fail, lastProgramError } from './loader.js';

export const run = {
  refresh: 0, mode: 3, running: true, ended: false, exitCode: null, runs: 1,
  // The refresh last drawn, the furthest one of the run so far, and the keys the program took,
  // each with the refresh after which it read it (intro-record's key script).
  drawn: 0, latest: 0, keyLog: [], replaying: false, replayedTo: 0,
  // The look, and the study panel's clock.
  look: 'sharp', paused: false, speed: 1,
};

const listeners = new Map();
export function tell(what, ...details) {
  for (const listener of listeners.get(what) || []) listener(...details);
}
export function listen(what, listener) {
  if (!listeners.has(what)) listeners.set(what, []);
  listeners.get(what).push(listener);
}

// The page's record of a run, made new for the next one.
export function newRun() {
  Object.assign(run, { running: true, ended: false, exitCode: null, refresh: 0, latest: 0, keyLog: [],
    drawn: 0, replaying: false });
  run.runs += 1;
  tell('new-run');
  $('ended').hidden = true;
  if (document.activeElement === $('again')) $('again').blur();
}

export function runEnded(exitCode) {
  run.running = false;
  run.ended = true;
  run.exitCode = exitCode;
  tell('running', false);
  if (run.refresh === 0 && exitCode !== 0) {
    // The address's options were refused: starting again would refuse them again. The
    // program's own words go under the plain sentence.
    const detail = lastProgramError();
    const keysGiven = new URLSearchParams(location.search).has('keys');
    fail(keysGiven ? 'The intro could not start: the keys this page\'s address gives it ' +
      '(keys=) are not a key script it can type.' : 'The intro could not start.', { detail });
    return;
  }
  $('ended').hidden = false;
  $('again').focus();
}

// The run that had ended goes on (the study panel's timeline went back in it).
export function runGoesOn() {
  if (!run.ended) return;
  run.ended = false;
  run.running = true;
  run.exitCode = null;
  $('ended').hidden = true;
  tell('running', true);
}

// "Start it again": the program asks for it at the end of a run.
let restartRequested = false;
export function setupRestart() {
  $('again').addEventListener('click', () => { restartRequested = true; });
}
export function takeRestart() {
  if (!restartRequested) return false;
  restartRequested = false;
  newRun();
  return true;
}
// A run started otherwise (an intro pack) leaves no restart asked for.
export function forgetRestart() {
  restartRequested = false;
}
