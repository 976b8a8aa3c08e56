// What the page says when a recording or the program fails: the page's ending over a recording
// it cannot replay or a program that has died, which says why, in words, with nothing going on
// behind it; and a note that ends nothing (a file that could not be opened, a link that could
// not be made).
import { make } from './elements.js';
import { fillLines, inShown } from './show-texts.js';
import { freshAddress } from './site.js';

const root = document.documentElement;
const stage = document.getElementById('stage') || document.body;
const faultBox = make('div', { id: 'fault', className: 'overlay', hidden: true }, stage);
faultBox.setAttribute('role', 'alert');
const faultLines = make('div', {}, faultBox);
const faultDetail = make('p', { className: 'small' }, faultBox);
const faultAgain = make('button', { type: 'button', className: 'page-control' }, faultBox);
faultAgain.addEventListener('click', () => location.replace(freshAddress()));
let faulted = false;
const listeners = [];

export function onFault(listener) { listeners.push(listener); }

export function fault(key, detail) {
  if (faulted) return;
  faulted = true;
  root.dataset.state = 'ended';
  root.dataset.fault = key;
  fillLines(faultLines, key, detail);
  faultDetail.textContent = typeof detail === 'string' ? detail : '';
  faultAgain.textContent = inShown('again');
  for (const id of ['prompt', 'ended']) {
    const overlay = document.getElementById(id);
    if (overlay) overlay.hidden = true;
  }
  faultBox.hidden = false;
  for (const listener of listeners) listener(key);
}

const notice = make('p', { id: 'notice', className: 'small', hidden: true },
  document.getElementById('panels') || document.body);
notice.setAttribute('role', 'status');
export function note(key, detail) {
  root.dataset.notice = key;
  fillLines(notice, key, detail);
  notice.hidden = false;
}
