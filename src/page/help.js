// How to play, in a dialog: opened from the bar, and shown by itself once, at the first visit,
// unless the visit is to watch a replay (then at the next visit). While it is open the focus
// stays in it, and Esc closes it.
import { kHandoverKey, replayInAddress } from './options.js';
import { reachableControls } from './page-keys.js';

const root = document.documentElement;
const panel = document.getElementById('help');
const closeButton = document.getElementById('help-close');
const kSeen = 'kotir-help-seen';
let before = null;

function open() {
  before = document.activeElement;
  panel.hidden = false;
  root.dataset.help = 'open';
  closeButton.focus({ preventScroll: true });
}
function close() {
  panel.hidden = true;
  delete root.dataset.help;
  // Back where the focus was; a hidden button would keep it until the browser's next look,
  // and take the key meant to start the game.
  if (panel.contains(document.activeElement)) document.activeElement.blur();
  if (before && before !== document.body && before.isConnected && before.getClientRects().length) {
    before.focus({ preventScroll: true });
  }
  before = null;
}
document.getElementById('help-open').addEventListener('click', (e) => {
  e.stopPropagation();
  if (panel.hidden) open(); else close();
});
closeButton.addEventListener('click', (e) => {
  e.stopPropagation();
  close();
});
// Keys that scroll the text leave it open; Tab goes round its controls, Esc closes it. Any
// other key closes it too: before the game it then starts the game, as on the start overlay,
// and during it the key is the dialog's, not the game's.
const scrolling = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown',
  'Home', 'End'];
const alone = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];
addEventListener('keydown', (e) => {
  if (panel.hidden || !e.isTrusted || alone.includes(e.key)) return;
  if (scrolling.includes(e.key)) {
    e.stopImmediatePropagation();
    return;
  }
  if (e.key === 'Tab') {
    const inside = reachableControls(panel);
    const at = inside.indexOf(document.activeElement);
    const next = e.shiftKey ? at - 1 : at + 1;
    inside[(next + inside.length) % inside.length].focus();
    e.preventDefault();
    e.stopImmediatePropagation();
    return;
  }
  const running = root.dataset.state === 'running';
  close();
  if (running || e.key === 'Escape') {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
}, true);

function replayAsked() {
  try {
    if (sessionStorage.getItem(kHandoverKey) !== null) return true;
  } catch (e) {
    // nothing handed over, then
  }
  return replayInAddress(location.search, location.hash) !== null;
}

let unasked = false;
try {
  unasked = localStorage.getItem(kSeen) !== '1' && !replayAsked();
  if (unasked) localStorage.setItem(kSeen, '1');
} catch (e) {
  // Where nothing is kept, nothing is shown unasked.
}
if (unasked) open();
