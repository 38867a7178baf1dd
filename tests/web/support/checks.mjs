// A check that fails the test but lets it go on, so that one run names every fault it finds;
// true where it holds.
import { expect } from '@playwright/test';
import pngjs from 'pngjs';

export function check(ok, message) {
  expect.soft(ok, message).toBeTruthy();
  return Boolean(ok);
}

// The page's errors and console errors, each a failure of `where`; `ignore` matches those
// expected there.
export function checkErrors(where, errors, ignore = null) {
  for (const error of errors) {
    if (!ignore || !ignore.test(error)) check(false, `${where}: ${error}`);
  }
}

// A PNG as 8-bit RGBA, whatever its format.
export function decodePng(bytes) {
  const png = pngjs.PNG.sync.read(bytes);
  return { width: png.width, height: png.height, rgba: png.data };
}

// The largest difference of any channel, and how many values differ.
export function compareRgba(a, b) {
  let most = 0, differing = 0;
  for (let i = 0; i < a.length; ++i) {
    const d = Math.abs(a[i] - b[i]);
    if (d > 0) ++differing;
    most = Math.max(most, d);
  }
  return { most, differing };
}
