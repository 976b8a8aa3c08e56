// The game being played, kept in the browser (games-store.js) each time it has taken keys, with
// the day and the cash it stands at, so that a reload, a killed tab or a closed browser loses
// nothing: its record is written over with the recording as it stands. While the page is
// hidden, or as it is hidden, frozen or left, the ticker's steps are kept too, so that a game
// cut off there goes on from the very picture it showed; a page in view waiting for a key
// writes nothing (a write a step of the ticker would cost it a sixth more of its CPU), so a
// renderer that dies in view loses the ticker's steps since the last key, never a key. A
// browser that gives no room says so once and the game goes on. Leaving the page between the
// game's first key and its results asks first. The tab holds a lock named by the game while it
// plays it, so that no other tab offers to play it on meanwhile.
import { note } from './faults.js';
import { changeGame, gameId, keepGame } from './games-store.js';
import { hooks } from './hooks.js';
import { localMinute } from './options.js';
import { program, recordingBytes, recordingFile, recordingSize } from './program.js';

const root = document.documentElement;

// {id, state, started, game, keys}: keys, whether it has taken any, so that it has anything to
// lose.
let current = null;
// The record to write next, and the length of the recording it was taken with; the length of
// the recording when the picture on the canvas was shown.
let next = null, taken = -1, shown = -1;
let writing = false, scheduled = false, toldFull = false;
// What was last written, for the tests: the recording's length, the day and the cash.
hooks.kept = null;

// The lock of the game `id`, whose holder plays it.
export function lockName(id) { return 'kotir-game:' + id; }

function hold(id) {
  // Held until the page goes. A browser without locks lets two tabs offer one game.
  if (navigator.locks) navigator.locks.request(lockName(id), () => new Promise(() => {}));
}


// A new game: its name, and the file the program records it in.
export function newGame(t = new Date()) {
  current = { id: gameId(t), state: 'playing', started: localMinute(t), keys: false };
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
  if (!next) return;
  const record = next;
  next = null;
  writing = true;
  keepGame(record).then(() => {
    hooks.kept = { id: record.id, length: record.bytes.length, day: record.day,
      balance: record.balance, state: record.state };
  }, () => {
    if (toldFull) return;
    toldFull = true;
    note('notSaved');
  }).finally(() => {
    writing = false;
    if (next && !scheduled) write();
  });
}

// The record to write, taken the moment the page is told, since the program goes on: by the
// time it waits, its recording may run ahead of the picture shown (the polls of the ticker's
// next step). It is written once the program waits, one write at a time, the latest taken
// replacing one not written yet; `now`, at once, for a page about to be frozen or left, which
// runs no more callbacks (the browser writes the transactions of one store in turn).
function take(now = false) {
  let bytes = recordingBytes();
  if (!current || !bytes) return;
  // Between the drawing of the ticker's next step and its showing, the polls that led to it
  // are in the recording already: a page going away keeps the picture it shows.
  if (now && shown >= 0 && shown < bytes.length && pollsAlone(bytes.subarray(shown))) {
    bytes = bytes.subarray(0, shown);
  }
  taken = bytes.length;
  const { day, balance } = standing();
  next = {
    id: current.id, state: current.state, started: current.started, saved: Date.now(), day,
    balance, bytes, ...(current.game ? { game: current.game } : {}),
  };
  if (now) {
    write();
  } else if (!writing && !scheduled) {
    scheduled = true;
    queueMicrotask(write);
  }
}

// Whether the lines of `bytes` are all of polls alone, the ticker's.
function pollsAlone(bytes) {
  return /^(poll:[0-9]+ ~[0-9a-f]{8}\n)+$/.test(new TextDecoder().decode(bytes));
}

// The program has taken keys and polls for more (web_library.js).
export function keysTaken() {
  if (!current) return;
  current.keys = true;
  take();
}

// A picture is shown: while the game waits for a key, the polls that led to it are written into
// the recording on a line of their own first (record/recording_device.cpp). Kept while the page
// is hidden.
export function pictureShown() {
  if (!current) return;
  shown = recordingSize();
  if (document.visibilityState === 'hidden' && shown !== taken) take();
}

// The page is hidden, frozen or left: the browser may end it now without another word.
function goingAway() {
  if (current && recordingSize() !== taken) take(true);
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') goingAway();
});
addEventListener('freeze', goingAway);
addEventListener('pagehide', goingAway);

// The game reached its results: the program's name for it goes with the record.
export function resultReached(result) {
  if (!current) return;
  current.state = 'finished';
  if (result.game) current.game = result.game;
  take();
}

// The program has ended: its recording is whole, with its end line unless it was refused.
export function programEnded(code) {
  if (!current) return;
  if (code !== 2) current.state = 'finished';
  take();
}

// The program refused to play on the kept game: it is set aside with the program's reason.
export function setAside(reason) {
  if (!current) return Promise.resolve();
  const id = current.id;
  current = null;
  next = null;
  return changeGame(id, (g) => ({ ...g, state: 'set-aside', reason }));
}

addEventListener('beforeunload', (e) => {
  if (!midGame()) return;
  e.preventDefault();
  // What older browsers need to ask.
  e.returnValue = '';
});
