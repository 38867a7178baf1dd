// The page's tests on Playwright's runner, one file per feature (web_test.sh runs one, as ctest
// names it). They drive the system's Chromium, found on the PATH: the runner downloads no
// browser. One worker, so the real-time checks share the machine with nothing of their own.
import { execFileSync } from 'node:child_process';
import { defineConfig } from '@playwright/test';

const chromium = process.env.INTRO_CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

export default defineConfig({
  testDir: '.',
  testMatch: '*.test.mjs',
  workers: 1,
  fullyParallel: false,
  retries: 0,
  forbidOnly: true,
  // A virtual clock's run of the whole intro takes up to two minutes on a loaded machine.
  timeout: 300000,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1280, height: 1100 },
    deviceScaleFactor: 1,
    acceptDownloads: true,
    launchOptions: {
      executablePath: chromium,
      // Playwright starts Chromium with a new empty profile of its own; the sandbox cannot run
      // as root.
      chromiumSandbox: process.getuid() !== 0,
      args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    },
  },
});
