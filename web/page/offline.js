// Keeps the page for offline use through its service worker (sw.js, written by the build). It is
// registered once the first picture is shown: its copy of the site (the crt look's workers among
// it) would otherwise share the network with what that picture waits for. A page that cannot
// have one (no secure context, a private window, a folder of the test server without the
// worker) plays as before, from the network.
import { listen } from './run.js';

if ('serviceWorker' in navigator && window.isSecureContext) {
  let registered = false;
  listen('refresh-shown', () => {
    if (registered) return;
    registered = true;
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}
