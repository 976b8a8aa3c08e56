// Puts the page's words (texts.js) into the page: both languages side by side until the player
// has a language, then that one alone.
import { endedText, kLanguages, texts, textIn, textInAll } from './texts.js';

let shown = kLanguages;

// The languages the page's words are shown in.
export function shownLanguages() { return shown; }

// One text in every language shown.
export function inShown(key, detail) { return textInAll(shown, key, detail); }

export function endedInShown(code) { return endedText(shown, code); }

// One line a language, each marked with it.
export function fillLines(element, key, detail) {
  element.textContent = '';
  for (const lang of shown) {
    const p = document.createElement('p');
    p.lang = lang;
    p.textContent = textIn(lang, key, detail);
    element.appendChild(p);
  }
}

// A block of [tag, text] pairs as elements; list items in a row share one list.
function buildBlock(lang, items) {
  const section = document.createElement('section');
  section.lang = lang;
  let list = null;
  for (const [tag, text] of items) {
    const element = document.createElement(tag);
    element.textContent = text;
    if (tag === 'li') {
      if (!list) list = section.appendChild(document.createElement('ul'));
      list.appendChild(element);
    } else {
      list = null;
      section.appendChild(element);
    }
  }
  return section;
}

// data-text="name": the text, in every language shown (data-text-lang: in that one);
// data-text-block="name": one section per language; a key button (data-code): what the key
// does, and its name for assistive tools.
export function showTexts(langs) {
  shown = langs.filter((lang) => texts[lang]);
  for (const element of document.querySelectorAll('[data-text]')) {
    // data-text-lang: this language's text alone, shown only while the language is.
    const lang = element.dataset.textLang;
    if (lang) element.hidden = !shown.includes(lang);
    element.textContent = lang ? texts[lang][element.dataset.text] : inShown(element.dataset.text);
  }
  for (const element of document.querySelectorAll('[data-text-block]')) {
    element.replaceChildren(...shown.map((lang) =>
      buildBlock(lang, texts[lang][element.dataset.textBlock])));
  }
  for (const button of document.querySelectorAll('#keypad [data-code]')) {
    const hints = shown.map((lang) => texts[lang].keys[button.dataset.code])
      .filter((t) => t !== undefined);
    // A line each, to fit a key.
    button.querySelector('.hint').textContent = hints.join('\n');
    button.setAttribute('aria-label', hints.length
      ? button.dataset.name + ': ' + hints.join(' / ') : button.dataset.name);
  }
}
