// How to play, in a panel: opened from the bar, and shown by itself once, at the first visit.
const root = document.documentElement;
const panel = document.getElementById('help');
const kSeen = 'kotir-help-seen';

function open() {
  panel.hidden = false;
  root.dataset.help = 'open';
}
function close() {
  // A hidden button would keep the focus until the browser's next look, and take the key
  // meant to start the game.
  if (panel.contains(document.activeElement)) document.activeElement.blur();
  panel.hidden = true;
  delete root.dataset.help;
}
document.getElementById('help-open').addEventListener('click', (e) => {
  e.stopPropagation();
  if (panel.hidden) open(); else close();
});
document.getElementById('help-close').addEventListener('click', (e) => {
  e.stopPropagation();
  close();
});
// A key closes the panel; before the game it also starts the game, as on the start overlay,
// and during it the key is the panel's, not the game's.
addEventListener('keydown', (e) => {
  if (panel.hidden || !e.isTrusted) return;
  close();
  if (root.dataset.state === 'running') {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
}, true);

let seen = true;
try {
  seen = localStorage.getItem(kSeen) === '1';
  localStorage.setItem(kSeen, '1');
} catch (e) {
  // Where nothing is kept, nothing is shown unasked.
}
if (!seen) open();
