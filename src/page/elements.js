// Elements the page's panels make for themselves, and their buttons.
import { inShown } from './show-texts.js';

export function make(tag, props, parent) {
  const element = Object.assign(document.createElement(tag), props || {});
  if (parent) parent.appendChild(element);
  return element;
}

// A button of the page's own, in every language shown. A press on it is no start gesture
// (kotir-page.js), and the game's keys never press it.
export function pageButton(key, parent) {
  const b = make('button', { type: 'button', className: 'page-control' }, parent);
  b.textContent = inShown(key);
  b.dataset.text = key;
  b.addEventListener('keydown', (e) => e.preventDefault());
  return b;
}
