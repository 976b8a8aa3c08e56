// The results kept in the browser: whole entries only, best first, bounded by dropping the
// worst game. The store is a stand-in for the browser's localStorage.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import {
  bestFirst, keepResult, money, readResults, resultEntry,
} from '../../src/page/results-store.js';

const store = new Map();
globalThis.localStorage = {
  getItem: (key) => (store.has(key) ? store.get(key) : null),
  setItem: (key, value) => store.set(key, String(value)),
};
beforeEach(() => store.clear());

const game = (profit, days = 10) =>
  ({ hour: 9, minute: 5, second: 0, hundredths: 7, days, balance: 5000 + profit, profit });

test('a result is kept with the date it ended and the market it was drawn from', () => {
  keepResult(game(120.5, 42), new Date(2024, 2, 9, 8, 7));
  assert.deepEqual(readResults(), [{
    date: '2024-03-09 08:07', market: '09:05:00.07', days: 42, balance: 5120.5, profit: 120.5,
  }]);
});

test('what the store holds that is not a whole result is left out', () => {
  const whole = resultEntry(game(1), new Date(2024, 0, 1));
  const cases = [
    ['not JSON', '{', []],
    ['not a list', '{"date": "x"}', []],
    ['one whole among broken ones', JSON.stringify([whole, null, { ...whole, days: 1.5 },
      { ...whole, profit: 'lots' }, { ...whole, date: 7 }]), [whole]],
  ];
  for (const [what, text, want] of cases) {
    store.set('kotir-results', text);
    assert.deepEqual(readResults(), want, what);
  }
});

test('best profit comes first, and of equal profits the earlier game', () => {
  const list = [{ profit: 1, n: 'a' }, { profit: 5, n: 'b' }, { profit: 1, n: 'c' },
    { profit: -2, n: 'd' }, { profit: 5, n: 'e' }];
  assert.deepEqual(bestFirst(list).map((r) => r.n), ['b', 'e', 'a', 'c', 'd']);
});

test('past a thousand games the worst goes, the later of equally bad ones', () => {
  const t = new Date(2024, 0, 1);
  for (let i = 0; i < 1000; i++) keepResult(game(i === 500 || i === 700 ? -9 : i), t);
  keepResult(game(2000), t);
  const kept = readResults();
  assert.equal(kept.length, 1000);
  assert.equal(kept.filter((r) => r.profit === -9).length, 1);
  assert.equal(kept[500].profit, -9, 'the earlier of the two worst is still there');
  assert.equal(kept[699].profit, 699);
  assert.equal(kept[999].profit, 2000);
});

test('money shows two decimals and no negative zero', () => {
  const cases = [[0, '0.00'], [-0.001, '0.00'], [-0, '0.00'], [1234.5, '1234.50'],
    [-17.256, '-17.26']];
  for (const [value, want] of cases) assert.equal(money(value), want, String(value));
});
