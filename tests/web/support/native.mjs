// The native programs the page is held to, and the places the tests work in; web_test.sh names
// them in the environment:
//   INTRO_WEB_SITE   the page's site folder        INTRO_WEB_WORK  this feature's scratch folder
//   INTRO_RECORD     intro-record                  STUDY_READOUT   tests/study_readout
//   PACK_FIXTURE     tests/pack_fixture            INTRO_WEB_SOURCE  the project's source folder
//   INTRO_PACK       intro-pack
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { decodePng } from './checks.mjs';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set (tests/web/web_test.sh sets it)`);
  return path.resolve(process.env[name]);
};
export const site = () => env('INTRO_WEB_SITE');
export const work = () => env('INTRO_WEB_WORK');
export const source = () => env('INTRO_WEB_SOURCE');

// FNV-1a, as the web display digests each refresh.
export function digest(bytes) {
  let hash = 2166136261;
  for (let i = 0; i < bytes.length; ++i) hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
  return hash >>> 0;
}

// intro-record's raw output, one record a refresh: the mode byte, the pixels, the palette.
export function rawRecords(bytes) {
  const records = [];
  let offset = 0;
  while (offset < bytes.length) {
    const size = 1 + (bytes[offset] === 0x13 ? 64000 : 4000) + 768;
    records.push(bytes.subarray(offset, offset + size));
    offset += size;
  }
  return records;
}

// intro-record's run of a key script: its exit code, its raw records, and its PNGs of the
// refreshes `select` in the folder `pngDir`.
export function record(script, select, pngDir) {
  const raw = path.join(work(), 'run.bin');
  let exitCode = 0;
  try {
    execFileSync(env('INTRO_RECORD'), ['--keys', script, '--raw', raw, '--png', pngDir, '--select',
      select.join(',')], { stdio: ['ignore', 'ignore', 'inherit'] });
  } catch (error) {
    exitCode = error.status;
  }
  return { exitCode, records: rawRecords(fs.readFileSync(raw)) };
}

// How many refreshes intro-record shows for a key script.
export function recordRun(script) {
  const raw = path.join(work(), 'run.bin');
  execFileSync(env('INTRO_RECORD'), ['--keys', script, '--raw', raw], { stdio: ['ignore', 'ignore', 'inherit'] });
  const count = rawRecords(fs.readFileSync(raw)).length;
  fs.rmSync(raw);
  return count;
}

// intro-record's screenshot of refresh `at` for a key script, decoded: 'crt' and 'sharp-grown'
// are pictures of the screen in that look at 1280 x 960, 'sharp' the exact refresh at the mode's
// own size.
export function recordScreenshot(script, at, look) {
  const file = path.join(work(), `record-${look}-${at}.png`);
  const lookArguments = { crt: ['--look', 'crt'], 'sharp-grown': ['--look', 'sharp'] }[look] || [];
  execFileSync(env('INTRO_RECORD'), ['--keys', script, '--refreshes', String(at),
    ...lookArguments, '--screenshot', `${at}:${file}`],
  { stdio: ['ignore', 'ignore', 'inherit'] });
  return decodePng(fs.readFileSync(file));
}

// intro-record's name of a key the page's buttons type.
export function recordKeyName(code) {
  return { 0x20: 'Space', 0x0d: 'Enter', 0x1b: 'Esc' }[code] || String.fromCharCode(code);
}

// What the study probe reads natively at the given refreshes, one object each; with a pack of
// the folder packs/ if named.
export function studyReadout(script, refreshes, pack = null) {
  const out = execFileSync(env('STUDY_READOUT'), [...(pack ? ['--pack', packFile(pack)] : []), script,
    refreshes.join(',')], { encoding: 'utf8' });
  return out.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

// A native run of the key script, with a pack if one is named: its exit code and each
// refresh's digest.
const nativeRuns = new Map();
export function nativeRun(script, pack = null) {
  const key = `${pack} ${script}`;
  if (!nativeRuns.has(key)) {
    const out = execFileSync(env('STUDY_READOUT'), [...(pack ? ['--pack', packFile(pack)] : []), '--digests', script, ''],
      { encoding: 'utf8', maxBuffer: 64 << 20 });
    nativeRuns.set(key, JSON.parse(out.trim().split('\n').pop()));
  }
  return nativeRuns.get(key);
}

// The packs the tests open: the folder packs/ of the work folder, which the server serves.
export const packFolder = () => path.join(work(), 'packs');
export const packFile = (name) => path.join(packFolder(), name);
// Writes pack_fixture's packs.
export function writePacks() {
  fs.mkdirSync(packFolder(), { recursive: true });
  execFileSync(env('PACK_FIXTURE'), ['write', packFolder()]);
}
// The native reader's answer to a pack: its fault, or "accepted".
export function nativeReading(name) {
  return execFileSync(env('PACK_FIXTURE'), ['read', packFile(name)], { encoding: 'utf8' }).trim();
}

// intro-pack run with `args`: its exit code, standard output and standard error.
export function introPack(...args) {
  const run = spawnSync(env('INTRO_PACK'), args, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
  return { exitCode: run.status, out: run.stdout, err: run.stderr };
}
