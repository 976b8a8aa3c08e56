// The game in words, for a player who cannot see the screen: a live region that says what the
// keys changed (the program builds the sentences from the game's state and tells the page when
// it has some, kotir_game_news), the reading keys that say a value on demand, and the
// picture's label that names the screen. All in the game's language; the region is told on
// events, never polled.
import { program } from './program.js';

const root = document.documentElement;
const region = document.getElementById('speech');
const picture = document.getElementById('sharp');
// Lines kept in the region: a reader has said them, and the page must not grow.
const kKeptLines = 40;
// Alt with these keys (by their place, so that any layout has them): a company, the cash, the
// profit.
const readings = { Digit1: 1, Digit2: 2, Digit3: 3, Digit4: 4, KeyC: 5, KeyP: 6 };

// A text of the program's, or '' when it cannot answer (not started, or ended).
function ask(name, ...args) {
  try {
    return program.UTF8ToString(program['_' + name](...args));
  } catch (e) {
    return '';
  }
}

function say(text) {
  if (!text) return;
  const lang = ask('kotir_game_language') || root.lang;
  for (const line of text.split('\n')) {
    const p = document.createElement('p');
    p.lang = lang;
    p.textContent = line;
    region.appendChild(p);
  }
  while (region.childElementCount > kKeptLines) region.firstElementChild.remove();
}

function label() {
  const name = ask('kotir_game_screen');
  if (!name || picture.getAttribute('aria-label') === name) return;
  picture.setAttribute('aria-label', name);
  picture.lang = ask('kotir_game_language') || root.lang;
}

// The program has news, or shows another screen: what changed is said, and the label
// follows.
export function gameMoved() {
  say(ask('kotir_game_news'));
  label();
}

// Before the web device hears the key, so that it reaches neither the game nor its recording.
addEventListener('keydown', (e) => {
  const what = readings[e.code];
  if (!what || !e.altKey || e.ctrlKey || e.metaKey || root.dataset.state !== 'running') return;
  e.preventDefault();
  e.stopImmediatePropagation();
  say(ask('kotir_game_reading', what));
}, true);
