// The page's offline copy: the files of one version of the page, stored when the worker installs
// and served from then on, so that the game starts without a network. Only those files: every
// other request (the leaderboard server's API under v1/, anything with a query, other sites)
// goes to the network as it is, never answered from the store. A new version installs beside
// the running one and waits until the running page says all its files are loaded; the next
// launch then gets the new one, and the old store goes.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'switchback-' + VERSION;

self.addEventListener('install', (event) => {
  // Revalidated, not taken from the HTTP cache unchecked: the store holds what the server has now.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'sb-activate') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(
    keys.filter((k) => k.startsWith('switchback-') && k !== CACHE).map((k) => caches.delete(k)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname) || url.search) return;
  const file = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!FILES.includes(file)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(file)).then((hit) => hit || fetch(request)));
});
