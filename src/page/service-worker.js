// Offline play once the page has loaded: the site's own files are kept, each under its plain
// name, and every request is answered from the network when there is one, past the browser's
// cache, so that a new build reaches the player at the next load. Nothing else is kept: no
// recording, no address with a query.
'use strict';

// The build writes its hash and the site's files here, named by their content (web_site.cmake).
// The hash is read by nothing: it makes every build's worker a new one to the browser.
// eslint-disable-next-line no-unused-vars
const kBuild = '';
const kFiles = ['./', 'index.html' /* the site's files */];
const kCache = 'kotir-site-2';
const kScope = new URL('./', self.location.href).href;
const kKept = new Set(kFiles.map((file) => new URL(file, kScope).pathname));

// The key a file is kept under: its address without the query, so that a build replaces the
// one before it instead of adding to it.
function plain(url) {
  const u = new URL(url, kScope);
  return u.origin + u.pathname;
}

function keptFile(url) {
  return url.origin === self.location.origin && kKept.has(url.pathname);
}

self.addEventListener('install', (event) => {
  // One by one: a file that is missing (a site without the title picture) keeps no other out.
  event.waitUntil(caches.open(kCache).then((cache) => Promise.all(kFiles.map((file) =>
    fetch(new Request(file, { cache: 'reload' })).then((response) => {
      if (response.ok) return cache.put(plain(file), response);
      return undefined;
    }).catch(() => {})))));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  // The caches of the builds before, which kept whatever passed through them.
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name !== kCache).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const kept = keptFile(url);
  // A versioned name never changes its content. The few small files that keep their names
  // are fetched whole, since a rebuilt file may carry an old date; anything else is asked of
  // the server past the browser's guess at freshness.
  const versioned = kept && url.searchParams.has('v');
  const mode = kept ? 'reload' : 'no-cache';
  const fresh = versioned ? request
    : request.mode === 'navigate'
      ? new Request(request.url, { cache: mode, credentials: 'same-origin' })
      : new Request(request, { cache: mode });
  event.respondWith(fetch(fresh).then((response) => {
    if (kept && response.ok && (versioned || url.search === '')) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(plain(request.url), copy));
    }
    return response;
  }, () => (kept ? caches.match(plain(request.url)) : Promise.resolve(undefined))
      .then((hit) => hit || new Response('offline', { status: 503 }))));
});
