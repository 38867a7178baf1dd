// The page's tests' own fixture: `base`, the site served on the loopback for the test file's
// worker, with the work folder's packs under /packs/.
import { test as playwrightTest } from '@playwright/test';
import { packFolder, site } from './native.mjs';
import { serve } from './server.mjs';

export { expect } from '@playwright/test';

export const test = playwrightTest.extend({
  base: [async ({}, use) => {
    const server = await serve(site(), packFolder());
    await use(`http://127.0.0.1:${server.address().port}`);
    server.closeAllConnections();
    server.close();
  }, { scope: 'worker' }],
});
