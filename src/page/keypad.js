// The on-screen keys: each tap is a keydown of its physical key (KeyboardEvent.code and .key),
// so that it takes the keyboard's own road through the one key table and gives the same codes,
// with the Num Lock that the keyboard last showed.
import { fit } from './layout.js';

// [code, key, name on the button, held down repeats]. Two halves, so that in landscape each
// thumb has one beside the picture: the digits, and the keys that move and decide.
const halves = [
  [['Digit7', '7', '7'], ['Digit8', '8', '8'], ['Digit9', '9', '9'],
   ['Digit4', '4', '4'], ['Digit5', '5', '5'], ['Digit6', '6', '6'],
   ['Digit1', '1', '1'], ['Digit2', '2', '2'], ['Digit3', '3', '3'],
   ['Digit0', '0', '0'], ['Period', '.', '.'], ['Space', ' ', '␣']],
  [['Escape', 'Escape', 'Esc'], ['F2', 'F2', 'F2'], ['F10', 'F10', 'F10'],
   ['Home', 'Home', 'Home'], ['End', 'End', 'End'], ['Delete', 'Delete', 'Del', true],
   ['Tab', 'Tab', 'Tab'], ['ArrowUp', 'ArrowUp', '↑', true],
   ['Backspace', 'Backspace', '⌫', true],
   ['ArrowLeft', 'ArrowLeft', '←', true], ['ArrowDown', 'ArrowDown', '↓', true],
   ['ArrowRight', 'ArrowRight', '→', true], ['Enter', 'Enter', 'Enter']],
];
// As a PC keyboard repeats a held key.
const kRepeatDelayMs = 500;
const kRepeatPeriodMs = 92;

const keypad = document.getElementById('keypad');
const toggle = document.getElementById('keypad-toggle');
const root = document.documentElement;

let numLockOn = false;
addEventListener('keydown', (e) => {
  if (e.getModifierState) numLockOn = e.getModifierState('NumLock');
}, true);
// Num Lock as the last key showed it; the program reads it for the keypad's keys.
export function numLock() { return numLockOn; }

function press(code, key) {
  window.dispatchEvent(new KeyboardEvent('keydown', {
    code: code, key: key, bubbles: true, cancelable: true, modifierNumLock: numLockOn,
  }));
}

for (const [index, keys] of halves.entries()) {
  const half = document.createElement('div');
  half.className = 'keys keys-' + (index === 0 ? 'digits' : 'moves');
  for (const [code, key, name, repeats] of keys) {
    const button = document.createElement('button');
    button.type = 'button';
    // Never focused: a focused button would take the keyboard's Enter and Space for itself.
    button.tabIndex = -1;
    button.dataset.code = code;
    button.dataset.name = code === 'Space' ? 'Space' : code === 'Backspace' ? 'Backspace' : name;
    button.className = 'key key-' + code;
    const label = button.appendChild(document.createElement('span'));
    label.className = 'name';
    label.textContent = name;
    button.appendChild(document.createElement('span')).className = 'hint';
    let timer = 0;
    const release = () => {
      button.classList.remove('pressed');
      clearTimeout(timer);
      timer = 0;
    };
    button.addEventListener('pointerdown', (e) => {
      // No focus, no text selection, no mouse events after the touch.
      e.preventDefault();
      if (root.dataset.state !== 'running') return;
      button.classList.add('pressed');
      press(code, key);
      if (repeats) {
        const again = () => {
          press(code, key);
          timer = setTimeout(again, kRepeatPeriodMs);
        };
        timer = setTimeout(again, kRepeatDelayMs);
      }
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      button.addEventListener(type, release);
    }
    // A click without a pointer before it: an assistive tool pressing the button.
    button.addEventListener('click', (e) => {
      if (e.detail === 0 && root.dataset.state === 'running') press(code, key);
    });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
    half.appendChild(button);
  }
  keypad.appendChild(half);
}

// Shown on touch screens unless the player has said otherwise, here or on another visit.
const kStored = 'kotir-keypad';
function stored() {
  try {
    return localStorage.getItem(kStored);
  } catch (e) {
    return null;
  }
}
const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
function show(on) {
  keypad.hidden = !on;
  root.dataset.keypad = on ? 'on' : 'off';
  toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  fit();
}
show(stored() ? stored() === 'on' : touch);
toggle.addEventListener('click', (e) => {
  e.stopPropagation();
  show(keypad.hidden);
  try {
    localStorage.setItem(kStored, keypad.hidden ? 'off' : 'on');
  } catch (err) {
    // A browser that keeps nothing still toggles.
  }
});
