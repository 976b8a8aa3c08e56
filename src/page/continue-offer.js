// The start overlay's offer to play on the latest game cut off before its results, beside a
// new game, unless another tab plays it (kept-game.js holds its lock). Each unfinished game is
// checked as the program will read it, from the latest: one that fails (a changed byte,
// another version's, empty, no recording) is set aside with its reason, said to the player,
// and the next is looked at; one that has its end line after all is finished.
import { changeGame, readGames, unfinished } from './games-store.js';
import { lockName } from './kept-game.js';
import { money } from './results-store.js';
import { checkRecording } from './recording-check.js';
import { make } from './elements.js';
import { inShown, shownLanguages } from './show-texts.js';
import { textIn } from './texts.js';

const root = document.documentElement;
const prompt = document.getElementById('prompt');
const offerLine = make('div', { id: 'continue-offer', hidden: true });
const buttonLine = make('p', {}, offerLine);
const button = make('button', { type: 'button', id: 'continue' }, buttonLine);
const startedLine = make('span', { className: 'small' }, buttonLine);
const orLine = make('p', { className: 'small' }, offerLine);
const setAsideLines = make('div', { id: 'kept-set-aside', className: 'small', hidden: true });
const languages = document.getElementById('languages');
if (prompt) {
  prompt.insertBefore(offerLine, languages);
  prompt.insertBefore(setAsideLines, languages.nextSibling);
}

let offered = null;
const setAside = [];

// The words of the offer and of the games set aside, in the languages shown.
export function showOffer() {
  const langs = shownLanguages();
  if (offered) {
    const detail = { day: offered.record.day, money: money(Math.abs(offered.record.balance)),
      debt: offered.record.balance < 0, started: offered.record.started };
    button.textContent = inShown('continueButton', detail);
    startedLine.textContent = ' ' + inShown('continueStarted', detail);
    orLine.textContent = inShown('continueOr');
  }
  offerLine.hidden = !offered;
  setAsideLines.textContent = '';
  for (const { record, reason } of setAside) {
    for (const lang of langs) {
      const why = textIn(lang, reason.kind, reason.detail);
      const line = textIn(lang, 'keptSetAside', { started: record.started, why });
      make('p', { lang, textContent: line }, setAsideLines);
    }
  }
  setAsideLines.hidden = setAside.length === 0;
}

// Looks for the game to offer; the promise is {record, whole} (whole: the bytes to play on),
// or null. Storage that refuses to answer offers nothing.
export async function findOffer() {
  let records, held;
  try {
    records = await readGames();
    held = new Set(navigator.locks ? (await navigator.locks.query()).held.map((l) => l.name)
      : []);
  } catch (e) {
    return null;
  }
  for (const record of unfinished(records)) {
    if (held.has(lockName(record.id))) continue;
    let checked;
    try {
      checked = checkRecording(record.bytes, root.dataset.version);
    } catch (e) {
      const reason = { kind: e.kind || 'notRecording', ...(e.detail ? { detail: e.detail } : {}) };
      setAside.push({ record, reason });
      changeGame(record.id, (g) => ({ ...g, state: 'set-aside', reason })).catch(() => {});
      continue;
    }
    if (checked.complete) {
      changeGame(record.id, (g) => ({ ...g, state: 'finished' })).catch(() => {});
      continue;
    }
    offered = { record, whole: checked.whole };
    break;
  }
  root.dataset.offer = offered ? offered.record.id : '';
  if (setAside.length) root.dataset.setAside = String(setAside.length);
  showOffer();
  return offered;
}

// Whether a gesture was the offer's button.
export function choseToContinue(e) {
  return offered !== null && e.target instanceof Element && e.target.closest('#continue') !== null;
}

// No offer once a game or a replay has begun.
export function withdraw() {
  offered = null;
  offerLine.hidden = true;
}
