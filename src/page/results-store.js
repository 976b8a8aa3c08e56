// The results of the games played here, as kotir --results keeps them for the window: in the
// browser's IndexedDB, one record a game, at most kMaxResults, the worst game going past the
// bound, and a recorded game once (the program names it, the same when it is played on).
// Storage is reached only when a result is read or kept, never at import, for the tests under
// Node.js.

import { databaseOpener } from './database.js';
import { localMinute } from './options.js';

const kMaxResults = 1000;
// Where the page kept its results before, as one list: moved into the database once.
const kOldKey = 'kotir-results';
const kDatabase = 'kotir';
const kGames = 'games';
// The old list's text last moved, so that two tabs moving it at once move it once.
const kMoved = 'moved';
const two = (n) => String(n).padStart(2, '0');

// A result as the table shows it: {date, market, days, balance, profit}, `game` for a
// recorded game and `daily` (YYYY-MM-DD) for a game of a date's market.
export function wholeResult(r) {
  return Boolean(r) && typeof r.date === 'string' && typeof r.market === 'string' &&
      Number.isInteger(r.days) && Number.isFinite(r.balance) && Number.isFinite(r.profit) &&
      (r.game === undefined || /^[0-9a-f]{8}$/.test(r.game)) &&
      (r.daily === undefined || /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(r.daily));
}

// The whole results of a list; whatever else it holds is left out.
export function wholeResults(list) {
  return Array.isArray(list) ? list.filter(wholeResult) : [];
}

// Whether `r` is a result among `kept` already: the same recorded game, or, unrecorded, the
// same in every field.
function keptAlready(kept, r) {
  return kept.some((k) => (r.game !== undefined ? k.game === r.game
    : k.game === undefined && k.date === r.date && k.market === r.market && k.days === r.days &&
        k.balance === r.balance && k.profit === r.profit && k.daily === r.daily));
}

// The results of `incoming` that are not among `kept`, nor twice among themselves.
export function resultsToAdd(kept, incoming) {
  const add = [];
  for (const r of incoming) {
    if (!keptAlready(kept, r) && !keptAlready(add, r)) add.push(r);
  }
  return add;
}

// The whole results of the old list's text.
export function oldResults(text) {
  try {
    return wholeResults(JSON.parse(text || '[]'));
  } catch (e) {
    return [];
  }
}

// The program's result of a game ended at `t` as the table shows it.
export function resultEntry(r, t) {
  return {
    date: localMinute(t),
    market: two(r.hour) + ':' + two(r.minute) + ':' + two(r.second) + '.' + two(r.hundredths),
    days: r.days, balance: r.balance, profit: r.profit,
    ...(r.game ? { game: r.game } : {}),
    ...(r.daily ? { daily: r.daily } : {}),
  };
}

// Best profit first; of equal profits, the earlier game first.
export function bestFirst(list) {
  return list.map((r, i) => [r, i]).sort((a, b) => b[0].profit - a[0].profit || a[1] - b[1])
    .map((pair) => pair[0]);
}

// The keys of the records ({key, value}, earliest first) that go past `bound`: the worst games
// (of equals the later, which the table ranks below the earlier), so the table loses least.
export function overBound(records, bound = kMaxResults) {
  if (records.length <= bound) return [];
  const worstLast = bestFirst(records.map((record) => ({ profit: record.value.profit, record })));
  return worstLast.slice(bound).map((r) => r.record.key);
}

export function money(value) {
  const text = value.toFixed(2);
  return text === '-0.00' ? '0.00' : text;
}

// The storage itself, below.

const database = databaseOpener(kDatabase, (db) => {
  // A key of its own for each game, in the order they ended: a game is added, never written
  // over, so tabs ending games at once lose none.
  db.createObjectStore(kGames, { autoIncrement: true });
  db.createObjectStore(kMoved);
});

function oldText() {
  try {
    return localStorage.getItem(kOldKey);
  } catch (e) {
    return null;
  }
}

// One read-write transaction: `work(tx, done)` places its requests; the promise is done's value
// once the transaction is written, or the reason it was not. The browser runs the read-write
// transactions of all tabs one at a time, which is what keeps concurrent games apart.
function inTransaction(work) {
  return database().then((db) => new Promise((resolve, reject) => {
    const tx = db.transaction([kGames, kMoved], 'readwrite');
    let value;
    tx.oncomplete = () => resolve(value);
    tx.onabort = () => reject(tx.error || new Error('the transaction was aborted'));
    work(tx, (v) => { value = v; });
  }));
}

function onSuccess(request, then) {
  request.onsuccess = () => then(request.result);
}

// Moves the old list into the database (before the games kept here: it is older), unless this
// very text is moved already; then `then()`. The text, to be dropped once this is written.
function moveOld(tx, then) {
  const text = oldText();
  if (text === null) {
    then();
    return null;
  }
  const games = tx.objectStore(kGames);
  const moved = tx.objectStore(kMoved);
  onSuccess(moved.get(kOldKey), (last) => {
    if (last === text) {
      then();
      return;
    }
    onSuccess(games.openKeyCursor(), (cursor) => {
      const list = oldResults(text);
      const first = cursor ? cursor.key : 1;
      list.forEach((r, i) => games.add(r, first - list.length + i));
      moved.put(text, kOldKey);
      then();
    });
  });
  return text;
}

// The old list goes only once it is written into the database, and only if no page of an
// earlier version has written it anew since.
function dropOld(text) {
  try {
    if (text !== null && localStorage.getItem(kOldKey) === text) localStorage.removeItem(kOldKey);
  } catch (e) {
    // Left for the next time: it is moved once only.
  }
}

// All the records, earliest first, as {key, value}.
function readAll(tx, then) {
  const records = [];
  onSuccess(tx.objectStore(kGames).openCursor(), (cursor) => {
    if (!cursor) {
      then(records);
      return;
    }
    records.push({ key: cursor.primaryKey, value: cursor.value });
    cursor.continue();
  });
}

// Adds the results `list` that are not kept yet, and applies the bound, all in one
// transaction, so that no other tab's game comes between; the number added.
function addResults(list) {
  let old = null;
  return inTransaction((tx, done) => {
    old = moveOld(tx, () => {
      const games = tx.objectStore(kGames);
      readAll(tx, (records) => {
        const add = resultsToAdd(wholeResults(records.map((r) => r.value)), list);
        for (const r of add) games.add(r);
        done(add.length);
        if (!add.length) return;
        readAll(tx, (all) => {
          for (const key of overBound(all)) games.delete(key);
        });
      });
    });
  }).then((added) => {
    dropOld(old);
    return added;
  });
}

// Keeps the program's result of a game ended at `t`, unless its game's is kept already (a game
// played on after its results were kept); rejects when the browser refuses it (no database,
// or no room).
export function keepResult(r, t = new Date()) {
  return addResults([resultEntry(r, t)]);
}

// Adds the whole results of an import that are not kept yet; the number added.
export function importResults(list) {
  return addResults(wholeResults(list));
}

// The results kept, earliest first; without a database, those of the old list.
export function readResults() {
  let old = null;
  return inTransaction((tx, done) => {
    old = moveOld(tx, () => readAll(tx, (records) => done(records.map((r) => r.value))));
  }).then((list) => {
    dropOld(old);
    return wholeResults(list);
  }, () => oldResults(oldText()));
}
