// The results kept in the browser: whole entries only, best first, bounded by dropping the
// worst game; and a store that reaches the browser's storage only when asked to. Node.js has no
// IndexedDB: the store's stand-in for localStorage holds the list an earlier page kept.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

// Any look at the browser's storage while the module loads is a failure of the import.
const looked = [];
for (const name of ['localStorage', 'indexedDB']) {
  Object.defineProperty(globalThis, name, {
    configurable: true, get() { looked.push(name); return undefined; },
  });
}
const {
  bestFirst, keepResult, money, oldResults, overBound, readResults, resultEntry, resultsToAdd,
} = await import('../../src/page/results-store.js');

test('importing the store reaches no storage', () => {
  assert.deepEqual(looked, []);
});

const store = new Map();
Object.defineProperty(globalThis, 'localStorage', {
  configurable: true,
  value: {
    getItem: (key) => (store.has(key) ? store.get(key) : null),
    setItem: (key, value) => store.set(key, String(value)),
    removeItem: (key) => store.delete(key),
  },
});
beforeEach(() => store.clear());

const game = (profit, days = 10) =>
  ({ hour: 9, minute: 5, second: 0, hundredths: 7, days, balance: 5000 + profit, profit });

test('a result is kept with the date it ended and the market it was drawn from', () => {
  assert.deepEqual(resultEntry(game(120.5, 42), new Date(2024, 2, 9, 8, 7)), {
    date: '2024-03-09 08:07', market: '09:05:00.07', days: 42, balance: 5120.5, profit: 120.5,
  });
});

test('a recorded game\'s result carries the program\'s name for the game', () => {
  const t = new Date(2024, 2, 9, 8, 7);
  assert.equal(resultEntry({ ...game(1), game: '0a1b2c3d' }, t).game, '0a1b2c3d');
  assert.equal('game' in resultEntry({ ...game(1), game: '' }, t), false, 'unrecorded');
});

test('a daily game\'s result carries its date, which a kept list must have whole', () => {
  const t = new Date(2024, 2, 9, 8, 7);
  const daily = resultEntry({ ...game(1), daily: '2024-02-29', game: '0a1b2c3d' }, t);
  assert.equal(daily.daily, '2024-02-29');
  assert.equal('daily' in resultEntry({ ...game(1), daily: '' }, t), false, 'no date');
  assert.deepEqual(oldResults(JSON.stringify([daily, { ...daily, daily: '29.02.2024' },
    { ...daily, daily: 20240229 }])), [daily]);
  // Unrecorded, the same figures of two markets are two games.
  const plain = resultEntry(game(5), t);
  assert.deepEqual(resultsToAdd([plain], [{ ...plain, daily: '2024-02-29' }]),
    [{ ...plain, daily: '2024-02-29' }]);
});

test('a result is added once: a recorded game by its name, an unrecorded one by its fields', () => {
  const t = new Date(2024, 0, 1);
  const a = resultEntry({ ...game(10), game: '0000000a' }, t);
  const b = resultEntry({ ...game(20), game: '0000000b' }, t);
  const plain = resultEntry(game(30), t);
  const cases = [
    ['a new game', [a], [b], [b]],
    ['the same game played on, with other figures', [a], [{ ...a, profit: 99, days: 12 }], []],
    ['the same unrecorded result', [plain], [{ ...plain }], []],
    ['an unrecorded result that differs in one field', [plain], [{ ...plain, days: 11 }],
      [{ ...plain, days: 11 }]],
    ['an unrecorded result beside a recorded one of the same figures', [{ ...plain,
      game: '0000000c' }], [plain], [plain]],
    ['twice in the import itself', [], [a, b, { ...a }, plain, { ...plain }], [a, b, plain]],
  ];
  for (const [what, kept, incoming, want] of cases) {
    assert.deepEqual(resultsToAdd(kept, incoming), want, what);
  }
});

test('what the old list holds that is not a whole result is left out', () => {
  const whole = resultEntry(game(1), new Date(2024, 0, 1));
  const cases = [
    ['nothing', null, []],
    ['not JSON', '{', []],
    ['not a list', '{"date": "x"}', []],
    ['one whole among broken ones', JSON.stringify([whole, null, { ...whole, days: 1.5 },
      { ...whole, profit: 'lots' }, { ...whole, date: 7 }, { ...whole, game: 'xyz' }]),
    [whole]],
  ];
  for (const [what, text, want] of cases) assert.deepEqual(oldResults(text), want, what);
});

test('without a database the old list is still shown, and a new result is refused', async () => {
  const whole = resultEntry(game(1), new Date(2024, 0, 1));
  store.set('kotir-results', JSON.stringify([whole, null]));
  assert.deepEqual(await readResults(), [whole]);
  await assert.rejects(keepResult(game(2)));
  assert.equal(store.get('kotir-results'), JSON.stringify([whole, null]),
    'the old list stays where it is');
});

test('best profit comes first, and of equal profits the earlier game', () => {
  const list = [{ profit: 1, n: 'a' }, { profit: 5, n: 'b' }, { profit: 1, n: 'c' },
    { profit: -2, n: 'd' }, { profit: 5, n: 'e' }];
  assert.deepEqual(bestFirst(list).map((r) => r.n), ['b', 'e', 'a', 'c', 'd']);
});

test('past a thousand games the worst go, the later of equally bad ones first', () => {
  // Keys as the database gives them: the old list's below the games kept since.
  const records = (profits) => profits.map((profit, i) => ({ key: i - 300, value: { profit } }));
  const going = (list, bound) => overBound(list, bound).sort((a, b) => a - b);
  const thousand = Array.from({ length: 1000 }, (_, i) => (i === 500 || i === 700 ? -9 : i));
  const cases = [
    ['a thousand', thousand, []],
    ['one more', [...thousand, 2000], [700 - 300]],
    ['two more', [...thousand, 2000, 2001], [500 - 300, 700 - 300]],
    ['one more, the worst of all', [...thousand, -50], [1000 - 300]],
    ['a few', [3, -1, 2], []],
  ];
  for (const [what, profits, want] of cases) {
    assert.deepEqual(going(records(profits)), want, what);
  }
  assert.deepEqual(going(records([3, -1, 2, -1]), 2), [1 - 300, 3 - 300], 'a bound of two');
});

test('money shows two decimals and no negative zero', () => {
  const cases = [[0, '0.00'], [-0.001, '0.00'], [-0, '0.00'], [1234.5, '1234.50'],
    [-17.256, '-17.26']];
  for (const [value, want] of cases) assert.equal(money(value), want, String(value));
});
