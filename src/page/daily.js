// Today's market on the page: the start overlay's button, the page's local date handed to the
// program (which alone turns a date into a market), the title and the bar naming the date
// played, and at a daily game's end its share line with the Share link of its recording.
import { offerSubmit } from './board.js';
import { make, pageButton } from './elements.js';
import { note } from './faults.js';
import { localDate } from './options.js';
import { language } from './language.js';
import { recordingBytes } from './program.js';
import { shareAddress } from './share-panel.js';
import { inShown } from './show-texts.js';
import { textIn } from './texts.js';

const root = document.documentElement;
const bar = document.getElementById('bar') || document.body;
const ended = document.getElementById('ended') || document.body;


// The date of a recording's market, from its checked --daily line; null for another game.
export function recordingDaily(bytes) {
  if (!bytes) return null;
  const head = new TextDecoder().decode(bytes.subarray(0, 512));
  const m = /\n--daily ([0-9]{4}-[0-9]{2}-[0-9]{2}) ~/.exec(head);
  return m ? m[1] : null;
}

// A replay waiting to be played plays its own market: the button goes.
export function replayWaiting() {
  const button = document.getElementById('daily-start');
  if (button) button.hidden = true;
}

// The start overlay's button: the date it plays, when it was the start gesture's.
export function dailyChosen(e) {
  const target = e.target && e.target.closest ? e.target.closest('#daily-start') : null;
  return target ? localDate() : null;
}

const barNote = make('span', { id: 'daily-note', className: 'small', hidden: true }, bar);
let played = null;

let titleNote = '';
// The tab's title: the game's name, its market's date, and what a replay is doing.
export function showTitle(note) {
  titleNote = note;
  const name = played ? textIn(language.current, 'dailyTitle', { date: played }) : 'КОТИРОВАЛЬЩИК';
  document.title = note ? name + ' · ' + note : name;
}

function showPlayed() {
  if (!played) return;
  showTitle(titleNote);
  barNote.textContent = inShown('dailyNote', { date: played });
}
language.onChange(showPlayed);

// The page names the date whose market is played (none: another game).
export function playDaily(date) {
  played = date;
  if (!date) return;
  root.dataset.daily = date;
  barNote.hidden = false;
  showPlayed();
}

// The date of the board's table: the one played here last, else today's.
export function lastDaily() { return played || localDate(); }

let result = null;
// The program's result of a game: a daily one's date and share line are kept for its end.
export function dailyResult(r) {
  if (r.daily && r.share) result = r;
}

async function share(text) {
  const link = await shareAddress(recordingBytes());
  if (!link) return;
  if (navigator.share) {
    // Refused or cancelled by the player: nothing to say.
    navigator.share({ text: text, url: link }).catch(() => {});
  } else if (navigator.clipboard) {
    navigator.clipboard.writeText(text + '\n' + link).then(() => note('shareCopied'),
      () => note('shareNotCopied'));
  } else {
    note('shareNotCopied');
  }
}

// At the program's end: a daily game that reached its results offers its share line, and the
// day's board where the site has one. A replay is someone's game already shared.
export function dailyEnded(code, replaying) {
  if (code !== 0 || replaying || !result) return;
  const box = make('div', { id: 'daily-end', className: 'page-control' }, ended);
  make('p', { id: 'share-text', textContent: result.share }, box);
  const button = pageButton('shareResult', box);
  button.id = 'share-result';
  const text = result.share;
  button.addEventListener('click', () => share(text));
  offerSubmit(box, result.daily, recordingBytes());
}
