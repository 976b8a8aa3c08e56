// The page's one table of texts: every text in every language, of the same kind, and the
// exit codes said for each.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { endedText, kLanguages, texts, textInAll } from '../../src/page/texts.js';

test('every text of one language is in every other, of the same kind', () => {
  const [first, ...others] = kLanguages;
  for (const lang of others) {
    assert.deepEqual(Object.keys(texts[lang]).sort(), Object.keys(texts[first]).sort(), lang);
    for (const [key, value] of Object.entries(texts[first])) {
      const other = texts[lang][key];
      assert.equal(typeof other, typeof value, lang + ' ' + key);
      if (Array.isArray(value)) assert.equal(other.length, value.length, lang + ' ' + key);
      if (key === 'keys' || key === 'ended' || key === 'boardRefused') {
        assert.deepEqual(Object.keys(other).sort(), Object.keys(value).sort(), lang + ' ' + key);
      }
    }
  }
});

test('every refusal of the board\'s interface is said in every language', () => {
  const codes = ['damaged', 'version', 'not-daily', 'closed', 'not-open', 'unfinished', 'copy',
    'too-large', 'rate', 'steps', 'name', 'busy', 'store', 'other'];
  for (const lang of kLanguages) {
    assert.deepEqual(Object.keys(texts[lang].boardRefused).sort(), codes.sort(), lang);
  }
});

test('texts with details say them, in each language shown', () => {
  assert.equal(textInAll(['ru', 'en'], 'tooLarge', { bytes: 8 << 20 }),
    'Запись больше 8 МБ: такую страница не удержит. / ' +
    'The recording is over 8 MB: more than the page can hold.');
  assert.equal(textInAll(['en'], 'tooLarge', { bytes: 512 << 10 }),
    'The recording is over 0.5 MB: more than the page can hold.');
  assert.equal(textInAll(['en'], 'tooSlow', { fetchMs: 2000 }),
    'The recording did not arrive within 2 s.');
  assert.equal(textInAll(['en'], 'notFetched', 'HTTP 404'),
    'The recording could not be fetched (HTTP 404).');
  assert.equal(textInAll(['en', 'ru'], 'no such text'), '');
});

test('each exit code is said in its own words, any other as a stop', () => {
  const said = [0, 1, 2, 255].map((code) => endedText(['en'], code));
  assert.equal(new Set(said).size, 4);
  assert.equal(endedText(['en'], 3), 'The program has stopped.');
  assert.equal(endedText(['ru', 'en'], 3), 'Программа остановилась. / The program has stopped.');
});

test('the help of each language speaks of what that language\'s screens show', () => {
  const help = (lang) => texts[lang].helpBody.map(([, text]) => text).join(' ');
  // The English screens' own labels and commas; no Russian word of the Russian screens.
  const english = help('en');
  assert.doesNotMatch(english, /[\u0400-\u04ff]/);
  for (const shown of ['«buy at»', '«sell at»', '000,039', '$5,000', '«Loss»']) {
    assert.ok(english.includes(shown), shown);
  }
  assert.doesNotMatch(english, /\d\.\d{3}/);
  const russian = help('ru');
  for (const shown of ['«продажи»', '«закупки»', '000.039', '000.00-.640']) {
    assert.ok(russian.includes(shown), shown);
  }
  // The reading keys the page takes before the game (speech.js), in both.
  for (const lang of ['ru', 'en']) {
    for (const key of ['Alt+1…4', 'Alt+C', 'Alt+P']) assert.ok(help(lang).includes(key), key);
  }
});
