// The language of the game's texts and of the page: ?lang=ru|en, else the player's last choice,
// kept in the browser, else Russian, the original's. A choice, in the address or on the start
// overlay, is kept for the next visits. The page's modules read language.current and hear of
// a change through language.onChange(listener).

const root = document.documentElement;
const codes = ['ru', 'en'];
const key = 'kotir-language';

// Storage can be refused (a private window, a policy): the choice then holds for the visit.
function kept() {
  try {
    return localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}
function keep(code) {
  try {
    localStorage.setItem(key, code);
  } catch (e) {
    // nothing to keep it in
  }
}

const asked = new URLSearchParams(location.search).get('lang');
const fromAddress = codes.includes(asked);
if (fromAddress) keep(asked);
let current = fromAddress ? asked : codes.includes(kept()) ? kept() : 'ru';
// Whether the player has chosen in this visit: the program is told to play in the language
// then; otherwise it is only the default, and a recording replays in its own.
let chosen = fromAddress;
const listeners = [];

function show() {
  root.lang = current;
  root.dataset.language = current;
}
show();

export const language = {
  get current() { return current; },
  get chosen() { return chosen; },
  // The address's ?lang= that was not ru or en, for the page to report; null when fine.
  badAddress: asked !== null && !fromAddress ? asked : null,
  // Whether a language was chosen, in this visit or an earlier one: the page's own texts are
  // shown in it alone then, in both languages before.
  get remembered() { return chosen || codes.includes(kept()); },
  choose(code) {
    if (!codes.includes(code)) return;
    chosen = true;
    keep(code);
    current = code;
    show();
    for (const listener of listeners) listener(code);
  },
  onChange(listener) { listeners.push(listener); },
};
