// Keeps the site's files on the device, so the game starts without a network after its first
// visit. The list and the build's name come from sw-files.js, written with every build: a new
// build is a new cache, and the old ones go once it takes over.
'use strict';

importScripts('sw-files.js');

const CACHE = 'furtif-' + self.FURTIF_BUILD;
// The connectivity check must reach the network, never a copy.
const NEVER_KEPT = ['ping.txt'];

function neverKept(url) {
  return NEVER_KEPT.some((name) => url.pathname.endsWith('/' + name));
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(self.FURTIF_FILES.map((file) => new Request(file, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('furtif-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin || neverKept(url)) return;
  // The page comes with its query (?dt=…&seed=…), the files without.
  const navigation = request.mode === 'navigate';
  event.respondWith(
    caches.open(CACHE)
      .then((cache) => cache.match(request, { ignoreSearch: navigation }))
      .then((kept) => kept || fetch(request)));
});
