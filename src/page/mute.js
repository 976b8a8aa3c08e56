// The sound's switch: the bar's button and Ctrl+0 (page-keys.js), kept for the next visits as
// the window keeps its own. The speaker goes on playing silently, so that the game's timing,
// which counts what has been played, is the same either way.
import { setMuted } from './audio.js';
import { readOptions } from './options.js';

const root = document.documentElement;
const button = document.getElementById('mute');
const kStored = 'kotir-mute';
// ?mute=1 opens no sound at all for the visit: there is nothing to switch then.
const silentVisit = readOptions(location.search).muted;
button.hidden = silentVisit;

let muted = false;
try {
  muted = localStorage.getItem(kStored) === '1';
} catch (e) {
  // Where nothing is kept, the sound is on.
}

function show() {
  button.setAttribute('aria-pressed', String(muted));
  root.dataset.mute = muted ? 'on' : 'off';
  setMuted(muted);
}
show();

export function switchSound() {
  if (silentVisit) return;
  muted = !muted;
  try {
    localStorage.setItem(kStored, muted ? '1' : '0');
  } catch (e) {
    // A browser that keeps nothing still switches.
  }
  show();
}

button.addEventListener('click', (e) => {
  e.stopPropagation();
  switchSound();
});
