// The site's own files under the names the build gave them (by their content: web_site.cmake),
// and a look past the browser's cache at the server's page, so that a new build gets in.

const root = document.documentElement;
const names = new Map();
for (const name of (root.dataset.files || '').split(' ')) {
  if (name) names.set(name.split('?')[0], name);
}

// The address of one of the site's files, as this build names it.
export function url(file) { return names.get(file) || file; }

// The address of this page without a recording in it.
export function freshAddress() {
  const rest = new URLSearchParams(location.search);
  rest.delete('play');
  const query = rest.toString();
  return location.pathname + (query ? '?' + query : '');
}

// Without a service worker (a first visit, an insecure origin) the browser hands out
// index.html from its cache by its own guess at freshness (a tenth of the file's age, a day
// for a file ten days old), and with it the old names of everything else. Asking the server
// past the cache also leaves the new page in the cache for the next load; before the game
// has started, the page makes way for it at once (once a build, so that it cannot loop).
export function checkBuild() {
  const build = root.dataset.build;
  if (!build || !window.fetch || (navigator.serviceWorker && navigator.serviceWorker.controller)) {
    return;
  }
  const here = location.href.split('#')[0];
  fetch(here, { cache: 'reload', credentials: 'same-origin' })
    .then((response) => (response.ok ? response.text() : ''))
    .then((text) => {
      const m = /data-build="([0-9a-f]+)"/.exec(text);
      if (!m || m[1] === build) return;
      const state = root.dataset.state;
      let tried = null;
      try {
        tried = sessionStorage.getItem('kotir-build-reload');
        sessionStorage.setItem('kotir-build-reload', m[1]);
      } catch (e) {
        return;
      }
      if (tried !== m[1] && (state === 'loading' || state === 'ready')) location.reload();
    })
    .catch(() => {});
}
