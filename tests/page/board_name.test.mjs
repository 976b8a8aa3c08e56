// The name a game goes to a day's board under, as the board takes it: counted in characters of
// any plane, with no control or format character, and not blanks alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { goodName, kMaxNameChars } from '../../src/page/board-name.js';

test('a name of 1 to 24 printable characters is taken, anything else refused', () => {
  const cases = [
    ['Кот', true],
    ['Я'.repeat(kMaxNameChars), true],
    ['Я'.repeat(kMaxNameChars + 1), false],
    // Characters beyond the first plane are two UTF-16 units each, and count as one.
    ['🐈'.repeat(kMaxNameChars), true],
    ['🐈'.repeat(kMaxNameChars + 1), false],
    ['a b', true],
    ['', false],
    ['   ', false],
    ['a\tb', false],
    ['a\nb', false],
    ['a\u0000', false],
    ['a\u200db', false],
    ['\u202eevil', false],
    [null, false],
  ];
  for (const [name, taken] of cases) assert.equal(goodName(name), taken, JSON.stringify(name));
});
