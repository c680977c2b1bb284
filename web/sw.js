'use strict';
// The site's service worker: it keeps one version of the game's files, so
// the game starts without a network once it has been opened. The build
// names the cache after the version and the files' contents, so any new
// build makes this script differ byte for byte, which is how the browser
// finds a new version to install; the page waits for that install before
// it starts the game, so a new version is played from the start after it
// is deployed.
var CACHE = '@CACHE@';
var FILES = @FILES@;

self.addEventListener('install', function (event) {
  // Past the browser's own cache, so a stale copy never enters this one.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('prowl-') === 0 && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The page's address carries the options after '?'; the folder itself is the page.
  var key = url.pathname === new URL('./', self.location).pathname ? 'index.html' : request;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key, { ignoreSearch: true }).then(function (kept) { return kept || fetch(request); });
  }));
});
