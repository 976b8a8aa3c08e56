// The game being played, kept in the browser (games-store.js) each time it has taken keys, with
// the day and the cash it stands at, so that a reload, a killed tab or a closed browser loses
// nothing: its record is written over with the recording as it stands, one write at a time. A
// browser that gives no room says so once and the game goes on. Leaving the page between the
// game's first key and its results asks first. The tab holds a lock named by the game while it
// plays it, so that no other tab offers to play it on meanwhile.
import { note } from './faults.js';
import { changeGame, gameId, keepGame } from './games-store.js';
import { hooks } from './hooks.js';
import { program, recordingBytes, recordingFile } from './program.js';

const root = document.documentElement;
const two = (n) => String(n).padStart(2, '0');

// {id, state, started, game, keys}: keys, whether it has taken any, so that it has anything to
// lose.
let current = null;
let writing = false, again = false, scheduled = false, toldFull = false;
// What was last written, for the tests: the recording's length, the day and the cash.
hooks.kept = null;

// The lock of the game `id`, whose holder plays it.
export function lockName(id) { return 'kotir-game:' + id; }

function hold(id) {
  // Held until the page goes. A browser without locks lets two tabs offer one game.
  if (navigator.locks) navigator.locks.request(lockName(id), () => new Promise(() => {}));
}

function localTime(t) {
  return t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate()) + ' ' +
      two(t.getHours()) + ':' + two(t.getMinutes());
}

// A new game: its name, and the file the program records it in.
export function newGame(t = new Date()) {
  current = { id: gameId(t), state: 'playing', started: localTime(t), keys: false };
  hold(current.id);
  return recordingFile(current.id);
}

// Plays on the kept game `record` (games-store.js): its recording is written where the program
// is told to continue from, and the game stays that record.
export function continueGame(record, whole) {
  current = { id: record.id, state: 'playing', started: record.started, keys: true };
  hold(record.id);
  const path = recordingFile(record.id);
  program.FS.writeFile(path, record.bytes.subarray(0, whole));
  return path;
}

export function currentGame() { return current; }

// Between the first key and the results: what a reload would cut off.
export function midGame() {
  return current !== null && current.keys && current.state === 'playing' &&
      root.dataset.state === 'running';
}

// Where the game stands now, as the program has it: {day, balance}, or zeros when it has died
// (its last recording is kept all the same).
function standing() {
  try {
    return { day: program._kotir_game_day(), balance: program._kotir_game_balance() };
  } catch (e) {
    return { day: 0, balance: 0 };
  }
}
hooks.standing = standing;

function write() {
  scheduled = false;
  if (writing) {
    again = true;
    return;
  }
  const bytes = recordingBytes();
  if (!current || !bytes) return;
  const { day, balance } = standing();
  const record = {
    id: current.id, state: current.state, started: current.started, saved: Date.now(), day,
    balance, bytes, ...(current.game ? { game: current.game } : {}),
  };
  writing = true;
  keepGame(record).then(() => {
    hooks.kept = { id: record.id, length: bytes.length, day, balance, state: record.state };
  }, () => {
    if (toldFull) return;
    toldFull = true;
    note('notSaved');
  }).finally(() => {
    writing = false;
    if (again) {
      again = false;
      write();
    }
  });
}

// Written once the program waits: it calls the page while it runs, and what it has written
// into the recording by then is whole.
function schedule() {
  if (scheduled || !current) return;
  scheduled = true;
  queueMicrotask(write);
}

// The program has taken keys and polls for more (web_library.js).
export function keysTaken() {
  if (!current) return;
  current.keys = true;
  schedule();
}

// The game reached its results: the program's name for it goes with the record.
export function resultReached(result) {
  if (!current) return;
  current.state = 'finished';
  if (result.game) current.game = result.game;
  schedule();
}

// The program has ended: its recording is whole, with its end line unless it was refused.
export function programEnded(code) {
  if (!current) return;
  if (code !== 2) current.state = 'finished';
  schedule();
}

// The program refused to play on the kept game: it is set aside with the program's reason.
export function setAside(reason) {
  if (!current) return Promise.resolve();
  const id = current.id;
  current = null;
  return changeGame(id, (g) => ({ ...g, state: 'set-aside', reason }));
}

addEventListener('beforeunload', (e) => {
  if (!midGame()) return;
  e.preventDefault();
  // What older browsers need to ask.
  e.returnValue = '';
});
