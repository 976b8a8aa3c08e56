// Where a replay comes from: a file opened or dropped on the page, a Share link, or ?play=, each
// read with a bound on its size and time and checked as far as the page can before the program
// reads it whole.
import { fault, note } from './faults.js';
import { hooks } from './hooks.js';
import { make, pageButton } from './elements.js';
import { kHandoverKey, replayInAddress } from './options.js';
import { isGame } from './page-keys.js';
import { playAddress, precheckReplay } from './recording-check.js';
import { kLinkPrefix, readCapped, unpack } from './share-link.js';
import { fillLines, inShown } from './show-texts.js';
import { freshAddress } from './site.js';

const root = document.documentElement;
const params = new URLSearchParams(location.search);
// The program holds a recording several times over while it reads it; this much it holds
// with room to spare, and a game by hand stays far below it. The time covers a slow line.
// (The tests set kotirHooks.limits before the page loads, to reach them quickly.)
export const limits = Object.assign({ bytes: 8 << 20, fetchMs: 30000 }, hooks.limits || {});
// A file opened here is handed to the next load of the page in IndexedDB, as it is, with its
// name: a recording of some megabytes is more than sessionStorage holds, even packed as a link
// is. The mark in sessionStorage (kHandoverKey) keeps it to this tab, and saves every other
// load opening the database.
const kHandoverDb = 'kotir-handover';
const kHandoverStore = 'files';

function handoverStore(mode, use) {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open(kHandoverDb, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(kHandoverStore);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const tx = db.transaction(kHandoverStore, mode);
      const request = use(tx.objectStore(kHandoverStore));
      tx.oncomplete = () => { db.close(); resolve(request.result); };
      tx.onerror = tx.onabort = () => { db.close(); reject(tx.error); };
    };
  });
}

async function handOver(bytes, name) {
  await handoverStore('readwrite', (store) => store.put({ bytes, name }, kHandoverKey));
  sessionStorage.setItem(kHandoverKey, '1');
}

async function takeHandedOver() {
  let given;
  try {
    given = await handoverStore('readwrite', (store) => {
      const request = store.get(kHandoverKey);
      store.delete(kHandoverKey);
      return request;
    });
  } catch (e) {
    throw { kind: 'fileNotKept', detail: String((e && e.message) || e) };
  }
  const bytes = given && given.bytes;
  if (!(bytes instanceof Uint8Array)) throw { kind: 'notRead' };
  if (bytes.length > limits.bytes) throw { kind: 'tooLarge', detail: limits };
  return { bytes, name: given.name || null };
}

async function fetchRecording(text) {
  const url = playAddress(text, location.href);
  if (!url) throw { kind: 'badAddress' };
  const abort = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; abort.abort(); }, limits.fetchMs);
  try {
    // same-origin: a redirect to another origin fails too.
    const response = await fetch(url.href, {
      mode: 'same-origin', credentials: 'same-origin', cache: 'no-cache', signal: abort.signal,
    });
    if (!response.ok) throw { kind: 'notFetched', detail: 'HTTP ' + response.status };
    const length = Number(response.headers.get('Content-Length'));
    if (length > limits.bytes) throw { kind: 'tooLarge', detail: limits };
    return await readCapped(response.body, limits.bytes);
  } catch (e) {
    if (timedOut) throw { kind: 'tooSlow', detail: limits };
    if (e && e.kind) throw e;
    throw { kind: 'notFetched', detail: String((e && e.message) || e) };
  } finally {
    clearTimeout(timer);
    abort.abort();
  }
}

let replayed = null;
// The bytes of the recording this page replays, once read; null before or without one.
export function replayBytes() { return replayed; }

// The recording this page replays: handed over by a file opened here, in a Share link, or at
// ?play=, as {bytes, from, name} (name: the file's as the player gave it, null for a link or a
// kept game); null when there is none. A failure ends the page with its reason, and gives
// {failed: true}.
export function replaySource() {
  let handedOver = false;
  try {
    handedOver = sessionStorage.getItem(kHandoverKey) !== null;
    if (handedOver) sessionStorage.removeItem(kHandoverKey);
  } catch (e) {
    handedOver = false;
  }
  const from = handedOver ? 'file' : replayInAddress(location.search, location.hash);
  let read;
  if (from === 'file') {
    read = takeHandedOver();
  } else if (from === 'link') {
    read = unpack(location.hash.slice(kLinkPrefix.length), limits.bytes)
      .then((bytes) => ({ bytes, name: null }));
  } else if (from === 'address') {
    const address = params.get('play');
    read = fetchRecording(address).then((bytes) => ({ bytes, name: address.split(/[?#]/)[0] }));
  } else {
    return Promise.resolve(null);
  }
  root.dataset.source = from;
  let name = null;
  return read.then((given) => {
    name = given.name && given.name.split('/').pop();
    return precheckReplay(given.bytes, root.dataset.version, name);
  }).then((bytes) => {
    replayed = bytes;
    return { bytes, from, name };
  }, (e) => {
    fault((e && e.kind) || 'notFetched', e && e.detail);
    return { failed: true };
  });
}

// Before a file ends the game being played, the player is asked, and offered its recording
// first. (kotir-page.js gives every .download button the download of the game's recording.)
const askPanel = make('div', { id: 'replace-panel', className: 'panel page-control',
  hidden: true }, document.getElementById('panels') || document.body);
askPanel.setAttribute('role', 'alertdialog');
const askLines = make('div', {}, askPanel);
const saveButton = pageButton('replaceSave', askPanel);
saveButton.id = 'replace-download';
saveButton.classList.add('download');
const playButton = pageButton('replacePlay', askPanel);
playButton.id = 'replace-play';
const keepButton = pageButton('replaceKeep', askPanel);
keepButton.id = 'replace-keep';
let answer = null;
function answered(play) {
  askPanel.hidden = true;
  if (answer) answer(play);
  answer = null;
}
playButton.addEventListener('click', () => answered(true));
keepButton.addEventListener('click', () => answered(false));

// A game by the player's keys, which a reload would throw away; a replay has its source.
const gameRuns = () => root.dataset.state === 'running' && replayed === null;
function mayEndTheGame() {
  if (!gameRuns()) return Promise.resolve(true);
  // A second file while the first waits for its answer: the last one is asked about.
  answered(false);
  fillLines(askLines, 'replaceQuestion');
  askPanel.hidden = false;
  // Asked of a player at the keyboard's controls, the answer is in reach of the keys.
  if (!isGame(document.activeElement)) playButton.focus();
  return new Promise((resolve) => { answer = resolve; });
}

// A file opened or dropped here: checked as a link would be, then replayed by a fresh load of
// the page (the program runs once a page), the file's bytes handed over within this tab.
async function openFile(file) {
  if (!file) return;
  if (file.size > limits.bytes) return note('tooLarge', limits);
  if (file.size === 0) return note('empty');
  let bytes;
  try {
    bytes = precheckReplay(new Uint8Array(await file.arrayBuffer()), root.dataset.version,
      file.name);
  } catch (e) {
    return note((e && e.kind) || 'notRead', e && e.detail);
  }
  await replayKept(bytes, file.name);
}

// Replays checked bytes (a file opened here, named as the player named it, or a game kept in
// the browser) by a fresh load of the page, once the player agrees to end the game being
// played.
export async function replayKept(bytes, name) {
  if (!await mayEndTheGame()) return;
  try {
    await handOver(bytes, name || null);
  } catch (e) {
    return note('fileNotKept');
  }
  location.replace(freshAddress());
}

// The bar's Open button, and a file dropped anywhere on the page.
const bar = document.getElementById('bar') || document.body;
const picker = make('input', { type: 'file', id: 'open-file', className: 'page-control unseen',
  accept: '.rec,.txt,text/plain' }, bar);
picker.setAttribute('aria-label', inShown('openButton'));
picker.tabIndex = -1;
const openButton = pageButton('openButton', bar);
openButton.id = 'open';
picker.addEventListener('change', () => openFile(picker.files[0]));
openButton.addEventListener('click', () => picker.click());

const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
addEventListener('dragover', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
  root.dataset.drop = 'over';
});
addEventListener('dragleave', (e) => { if (!e.relatedTarget) delete root.dataset.drop; });
addEventListener('drop', (e) => {
  if (!carriesFiles(e)) return;
  e.preventDefault();
  delete root.dataset.drop;
  openFile(e.dataTransfer.files[0]);
});
// A Share link opened over this page changes only the fragment: it is a new replay.
addEventListener('hashchange', () => {
  if (location.hash.startsWith(kLinkPrefix)) location.reload();
});
