// Offline play once the page has loaded: every file of the site is kept, and each request is
// answered from the network when there is one, so that a new build reaches the player at once.
'use strict';

const kCache = 'kotir-site';
const kFiles = ['./', 'index.html', 'kotir-page.js', 'kotir.css', 'kotir.js', 'kotir.wasm',
                'speaker-worklet.js', 'manifest.webmanifest', 'icon.svg', 'Kotir.PCX',
                'language.js', 'Kotir-en.PCX'];

self.addEventListener('install', (event) => {
  // One by one: a file that is missing (a site without the title picture) keeps no other out.
  event.waitUntil(caches.open(kCache).then((cache) =>
    Promise.all(kFiles.map((file) => cache.add(file).catch(() => {})))));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true })
      .then((hit) => hit || new Response('offline', { status: 503 }))));
});
