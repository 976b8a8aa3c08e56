// The keyboard's way between the game and the page's controls. Keys go to the game unless the
// focus is on one of the page's controls, where Tab, Enter and Space are the control's; Ctrl+]
// goes from the game to the controls and back, and Ctrl+0 switches the sound, as in the
// window. The game never reads either (Ctrl with a bracket or a digit has no BIOS code), and
// both are taken before the program's key handler, so that they reach neither the game, nor
// its recording, nor its count of polls.
import { switchSound } from './mute.js';

const root = document.documentElement;
const stage = document.getElementById('stage');
const sharp = document.getElementById('sharp');

// Where the keys are the game's: the picture, or nothing of the page's in particular.
export function isGame(element) {
  return !(element instanceof Element) || element === document.body || element === root || element === stage ||
      sharp.contains(element);
}

// Which of the page's own keys a press is: 'away' (the way between), 'mute', or null.
export function pageKey(e) {
  if (!e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return null;
  if (e.code === 'BracketRight' || e.key === ']') return 'away';
  if (e.code === 'Digit0' || e.code === 'Numpad0') return 'mute';
  return null;
}

// The controls Tab may reach, inside `within`, in the document's order.
export function reachableControls(within = document) {
  return Array.from(within.querySelectorAll('button, input, [tabindex]')).filter(reachable);
}
function reachable(element) {
  return element.tabIndex >= 0 && !element.disabled && element.getClientRects().length > 0;
}
let lastControl = null;
document.addEventListener('focusin', (e) => {
  if (!isGame(e.target)) lastControl = e.target;
});
function toControls() {
  const target = lastControl && lastControl.isConnected && reachable(lastControl) ? lastControl
    : reachableControls().find((e) => !isGame(e));
  if (target) target.focus();
}
export function focusGame() { stage.focus({ preventScroll: true }); }

addEventListener('keydown', (e) => {
  const key = pageKey(e);
  if (key) {
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.repeat) return;
    if (key === 'mute') {
      switchSound();
    } else if (root.dataset.help !== 'open') {
      // The help is a dialog: the way out of it is its own Esc.
      if (isGame(document.activeElement)) toControls(); else focusGame();
    }
    return;
  }
  // A key on a control is the control's: the program's handler, on the window after the
  // page's, never hears it.
  if (root.dataset.state === 'running' && !isGame(e.target)) e.stopPropagation();
}, true);

// A control pressed with the mouse keeps the focus where it was, so that the game keeps its
// keys; the keyboard reaches the controls by Tab and Ctrl+].
addEventListener('mousedown', (e) => {
  if (e.target instanceof Element && e.target.closest('button')) e.preventDefault();
}, true);
