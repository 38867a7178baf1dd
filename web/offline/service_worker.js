// The page's service worker: keeps one build of the site in a cache of its own, named by the
// build's hash, and answers the page's requests from it, so that the page plays without the
// network after one visit. A new build brings a new sw.js (its hash and files differ): the
// browser installs it beside the running one, which keeps serving the old build until no page
// of it is left open; then the new one takes over and drops the old cache. The build writes
// Version and Files (web/offline/make_worker.mjs).
const Version = '@VERSION@';
// Each file of the build, with its hash as a subresource integrity value: a file of another
// build, served while this one installs, fails the install rather than enter this cache.
const Files = @FILES@;
const Cache = `intro-${Version}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(Cache);
    try {
      // Asked again of the server, which may answer that the copy the page itself has just
      // loaded is still the one (the first visit's files then come only once).
      await Promise.all(Object.entries(Files).map(async ([name, integrity]) => {
        const response = await fetch(new Request(name, { cache: 'no-cache', integrity }));
        if (!response.ok) throw new Error(`${name}: ${response.status}`);
        await cache.put(name, response);
      }));
    } catch (error) {
      // Half a build is no build: the browser tries again on a later visit.
      await caches.delete(Cache);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('intro-') && name !== Cache) await caches.delete(name);
    }
    // The first visit's page, which loaded before this worker, is kept from the cache too.
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(Cache);
    // The page's address carries its settings in the query (?keys=, ?look=crt, ...), and the
    // folder alone stands for index.html.
    const navigation = request.mode === 'navigate';
    const kept = await cache.match(request, { ignoreSearch: navigation }) ||
      (navigation && new URL(request.url).pathname === new URL('./', location).pathname
        ? await cache.match('index.html') : undefined);
    return kept || fetch(request);
  })());
});
