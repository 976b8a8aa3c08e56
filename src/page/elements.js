// Elements the page's panels make for themselves, and their buttons.
import { inShown } from './show-texts.js';

export function make(tag, props, parent) {
  const element = Object.assign(document.createElement(tag), props || {});
  if (parent) parent.appendChild(element);
  return element;
}

// A button of the page's own, in every language shown. A press on it is no start gesture
// (kotir-page.js); keys reach it only while it has the focus (page-keys.js).
export function pageButton(key, parent) {
  const b = make('button', { type: 'button', className: 'page-control' }, parent);
  b.textContent = inShown(key);
  b.dataset.text = key;
  return b;
}

// A panel closed by its own button: the focus, if it was in the panel, goes back to the
// button that opened it rather than to nothing.
export function closePanel(panel, opener) {
  const had = panel.contains(document.activeElement);
  panel.hidden = true;
  if (had) opener.focus();
}

// `data` handed to the browser to save as a text file named `name`.
export function saveFile(data, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([data], { type: 'text/plain' }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
