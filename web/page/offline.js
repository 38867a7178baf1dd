// Keeps the page for offline use through its service worker (sw.js, written by the build). A
// page that cannot have one (no secure context, a private window, a folder of the test server
// without the worker) plays as before, from the network.
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
