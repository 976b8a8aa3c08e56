// The games kept in the browser: what a record is, the name a new game gets, the game offered
// to play on, the bound on finished games, and what of an import is put among them. Node.js
// has no IndexedDB: importing the store must reach none.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const looked = [];
Object.defineProperty(globalThis, 'indexedDB', {
  configurable: true, get() { looked.push('indexedDB'); return undefined; },
});
const { gameId, gamesToPut, overBound, unfinished, wholeGame } =
  await import('../../src/page/games-store.js');

const bytes = (text) => new TextEncoder().encode(text);
const record = (id, fields = {}) => ({
  id, state: 'playing', started: '2027-01-02 10:20', saved: 1000, day: 3, balance: 5000,
  bytes: bytes('kotir-recording ' + id), ...fields,
});

test('importing the store reaches no storage', () => {
  assert.deepEqual(looked, []);
});

test('a new game is named by its start, as the window names its recordings', () => {
  const t = new Date(2027, 0, 2, 3, 4, 5);
  assert.equal(gameId(t, () => 0), 'game-20270102-030405-0000');
  assert.equal(gameId(t, () => 0.9999999), 'game-20270102-030405-zzzz');
  assert.notEqual(gameId(t), gameId(t), 'two tabs starting at one second');
  assert.ok(wholeGame(record(gameId(t))));
});

test('a record is whole only with every field of its kind', () => {
  const cases = [
    ['whole', record('a'), true],
    ['with its game and reason', record('a', { game: '0123abcd', state: 'set-aside',
      reason: { kind: 'empty' } }), true],
    ['no record', null, false],
    ['a name with a slash', record('a/b'), false],
    ['an unknown state', record('a', { state: 'won' }), false],
    ['a day not whole', record('a', { day: 1.5 }), false],
    ['a text for bytes', record('a', { bytes: 'kotir-recording' }), false],
    ['a game of another shape', record('a', { game: 'XYZ' }), false],
  ];
  for (const [what, r, want] of cases) assert.equal(wholeGame(r), want, what);
});

test('the latest unfinished game is offered first; finished and set-aside ones never', () => {
  const records = [record('a', { saved: 5 }), record('b', { saved: 9, state: 'finished' }),
    record('c', { saved: 7 }), record('d', { saved: 8, state: 'set-aside' }),
    record('e', { saved: 6 })];
  assert.deepEqual(unfinished(records).map((g) => g.id), ['c', 'e', 'a']);
});

test('past the bound the oldest finished games go, and no other', () => {
  const records = [];
  for (let i = 0; i < 6; i++) records.push(record('f' + i, { saved: i, state: 'finished' }));
  records.push(record('p', { saved: -1 }), record('s', { saved: -2, state: 'set-aside' }));
  assert.deepEqual(overBound(records, 4), ['f1', 'f0']);
  assert.deepEqual(overBound(records, 6), []);
  assert.deepEqual(overBound(records, 0).sort(), ['f0', 'f1', 'f2', 'f3', 'f4', 'f5']);
});

test('an import brings in what is not here, and nothing twice', () => {
  const kept = [record('a', { bytes: bytes('rec A') }), record('b', { bytes: bytes('rec B') })];
  const ids = (list) => list.map((g) => g.id + ':' + new TextDecoder().decode(g.bytes));
  const cases = [
    ['a new game', [record('c', { bytes: bytes('rec C') })], ['c:rec C']],
    ['the same game', [record('a', { bytes: bytes('rec A') })], []],
    ['the same bytes under another name', [record('z', { bytes: bytes('rec B') })], []],
    ['its own game not as far along', [record('a', { bytes: bytes('rec') })], []],
    ['its own game further along, which replaces it',
      [record('a', { bytes: bytes('rec A, then more') })], ['a:rec A, then more']],
    ['a game that parts from its namesake, under a name of its own',
      [record('a', { bytes: bytes('rec X') }), record('a', { bytes: bytes('rec Y') })],
      ['a-2:rec X', 'a-3:rec Y']],
    ['twice in the import itself', [record('c', { bytes: bytes('rec C') }),
      record('c', { bytes: bytes('rec C') })], ['c:rec C']],
  ];
  for (const [what, incoming, want] of cases) {
    assert.deepEqual(ids(gamesToPut(kept, incoming)), want, what);
  }
});
