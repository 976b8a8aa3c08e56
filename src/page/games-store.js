// The games played here, each kept with its recording after every key, so that a game cut off
// (a reload, a killed tab, a closed browser) is played on: in the browser's IndexedDB, one
// record a game under the page's name for it. A game is playing until its results, then
// finished; one whose recording fails its checks is set aside with the reason, never deleted.
// The last kMaxFinished finished games are kept, an unfinished or set-aside one always.
// Storage is reached only when asked, never at import, for the tests under Node.js.

import { databaseOpener } from './database.js';
import { fileStamp } from './options.js';

export const kMaxFinished = 100;
const kDatabase = 'kotir-games';
const kStore = 'games';
const kStates = ['playing', 'finished', 'set-aside'];

// A record as the store keeps it: {id, state, started, saved (ms since 1970), day, balance,
// bytes (the recording), game (the program's name for it, once its results are kept),
// reason ({kind, detail}, once set aside)}. Whatever else is no record.
export function wholeGame(g) {
  return g !== null && typeof g === 'object' && typeof g.id === 'string' &&
      /^[\w.-]{1,80}$/.test(g.id) && kStates.includes(g.state) &&
      typeof g.started === 'string' && Number.isFinite(g.saved) && Number.isInteger(g.day) &&
      Number.isFinite(g.balance) && g.bytes instanceof Uint8Array &&
      (g.game === undefined || /^[0-9a-f]{8}$/.test(g.game));
}

// The page's name for a game started at `t`, as the window names its recordings, with a few
// random letters so that two tabs starting at one second do not share it.
export function gameId(t, random = Math.random) {
  const letters = Math.floor(random() * 36 ** 4).toString(36).padStart(4, '0');
  return 'game-' + fileStamp(t, true) + '-' + letters;
}

// The unfinished games, the latest saved first: the first is the one offered to play on.
export function unfinished(records) {
  return records.filter((g) => g.state === 'playing').sort((a, b) => b.saved - a.saved);
}

// The ids of the finished games past the bound, the oldest first; the others stay whatever
// their number.
export function overBound(records, bound = kMaxFinished) {
  const finished = records.filter((g) => g.state === 'finished').sort((a, b) => b.saved - a.saved);
  return finished.slice(bound).map((g) => g.id);
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function startsWith(bytes, head) {
  return head.length <= bytes.length && sameBytes(bytes.subarray(0, head.length), head);
}

// What games of an import to put among `kept`: none that is there already (the same bytes
// under any name, or under its own name a recording as far or further along); one that its
// kept namesake's recording leads up to replaces it; one that parts from its namesake comes
// in under a name of its own.
export function gamesToPut(kept, incoming) {
  const byId = new Map(kept.map((g) => [g.id, g]));
  const put = [];
  for (const g of incoming) {
    const there = byId.get(g.id);
    if (Array.from(byId.values()).some((k) => sameBytes(k.bytes, g.bytes))) continue;
    if (there && startsWith(there.bytes, g.bytes)) continue;
    let game = g;
    if (there && !startsWith(g.bytes, there.bytes)) {
      let n = 2;
      while (byId.has(g.id + '-' + n)) n++;
      game = { ...g, id: g.id + '-' + n };
    }
    byId.set(game.id, game);
    put.push(game);
  }
  return put;
}

// The storage itself, below.

const database =
    databaseOpener(kDatabase, (db) => db.createObjectStore(kStore, { keyPath: 'id' }));

// One transaction over the games: `work(store, done)` places its requests; the promise is
// done's value once it is written, or the browser's reason it was not (a QuotaExceededError
// when the storage is full).
function inTransaction(mode, work) {
  return database().then((db) => new Promise((resolve, reject) => {
    const tx = db.transaction(kStore, mode);
    let value;
    tx.oncomplete = () => resolve(value);
    tx.onabort = () => reject(tx.error || new Error('the transaction was aborted'));
    work(tx.objectStore(kStore), (v) => { value = v; });
  }));
}

function readAll(store, then) {
  const request = store.getAll();
  request.onsuccess = () => then(request.result.filter(wholeGame));
}

// Keeps a game's record, written over its earlier one; the finished games past the bound go
// in the same transaction. A game still playing is committed at once, for a page about to be
// frozen or left, whose callbacks no longer run.
export function keepGame(record) {
  return inTransaction('readwrite', (store) => {
    store.put(record);
    if (record.state !== 'finished') {
      if (store.transaction.commit) store.transaction.commit();
      return;
    }
    readAll(store, (records) => {
      for (const id of overBound(records)) store.delete(id);
    });
  });
}

// Changes the kept game `id` by `change(record)`, if it is still there.
export function changeGame(id, change) {
  return inTransaction('readwrite', (store) => {
    const request = store.get(id);
    request.onsuccess = () => {
      if (wholeGame(request.result)) store.put(change(request.result));
    };
  });
}

export function readGames() {
  return inTransaction('readonly', (store, done) => readAll(store, done));
}

// Puts the games of an import among those kept (gamesToPut); the number put.
export function importGames(incoming) {
  return inTransaction('readwrite', (store, done) => {
    readAll(store, (kept) => {
      const put = gamesToPut(kept, incoming);
      for (const g of put) store.put(g);
      done(put.length);
    });
  });
}
