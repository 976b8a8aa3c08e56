// The file of every kept game and result: what is written is read back the same, and a file
// that is empty, of another kind or format, cut short, or changed in any byte brings in
// nothing, with its reason.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { exportText, readExport } from '../../src/page/games-file.js';
import { checkedLines, recording } from './recording_lines.helper.mjs';

const encode = (text) => new TextEncoder().encode(text);
const results = [
  { date: '2027-01-02 10:20', market: '12:00:00.00', days: 3, balance: 5075, profit: 75,
    game: '0123abcd' },
  { date: '2026-12-31 23:59', market: '01:02:03.04', days: 1, balance: -20.5, profit: 0 },
];
const games = [
  { id: 'game-20270102-102000-ab12', state: 'finished', started: '2027-01-02 10:20',
    saved: 1798000000000, day: 500, balance: 5075, game: '0123abcd',
    bytes: encode(recording(['Enter', 'poll:30000 F10'], { end: true })) },
  { id: 'game-20270103-090000-cd34', state: 'playing', started: '2027-01-03 09:00',
    saved: 1798100000000, day: 12, balance: 4000.25,
    bytes: encode(recording(['Enter', 'poll:22 ж'])) },
  { id: 'game-20270104-090000-ef56', state: 'set-aside', started: '2027-01-04 09:00',
    saved: 1798200000000, day: 0, balance: 0, reason: { kind: 'notRecording' },
    bytes: Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0xff, 0x00, 0x0a) },
];

const refusal = (bytes) => {
  try {
    readExport(bytes);
    return null;
  } catch (e) {
    return [e.kind, e.detail];
  }
};

test('an export reads back as the games and results it was written from', () => {
  const text = exportText(results, games);
  assert.deepEqual(readExport(encode(text)), { results, games });
  assert.deepEqual(readExport(encode(exportText([], []))), { results: [], games: [] }, 'none');
  assert.deepEqual(readExport(encode(text.replaceAll('\n', '\r\n'))), { results, games },
    'its lines ended in CR LF by a Windows editor');
  // A recording of text is kept as text, so that the file reads as it does.
  assert.ok(text.includes('"recording":"kotir-recording 1 1.0.0 ~'));
  assert.ok(text.includes('"base64":"iVBOR/8ACg=="'));
});

test('a file empty, of another kind or format, or cut short is refused with its reason', () => {
  const text = exportText(results, games);
  const lines = text.split('\n');
  const cases = [
    ['empty', '', ['importEmpty', undefined]],
    ['a recording', recording(['Enter']), ['importNotOurs', undefined]],
    ['a picture', Uint8Array.of(0x89, 0x50, 0x4e, 0x47), ['importNotOurs', undefined]],
    ['a later format', checkedLines(['kotir-games 2', 'end 0 0']),
      ['importFormat', { theirs: '2' }]],
    ['cut at the end of a line', lines.slice(0, 3).join('\n') + '\n', ['importCut', undefined]],
    ['cut in the middle of a line', text.slice(0, text.length - 40), ['importCut', undefined]],
    ['an entry of another kind, its checks whole', checkedLines(['kotir-games 1',
      'note {"date":"x"}', 'end 0 0']), ['importDamaged', { line: 2 }]],
    ['a result not whole, its checks whole', checkedLines(['kotir-games 1',
      'result {"date":"x","days":1.5}', 'end 1 0']), ['importDamaged', { line: 2 }]],
    ['a game not whole, its checks whole', checkedLines(['kotir-games 1',
      'game {"id":"a","recording":"r"}', 'end 0 1']), ['importDamaged', { line: 2 }]],
    ['an end line that miscounts', checkedLines(['kotir-games 1', 'end 1 0']),
      ['importDamaged', { line: 2 }]],
    ['a line after the end line', text + lines[1] + '\n', ['importDamaged', { line: 8 }]],
    ['two lines swapped', [lines[0], lines[2], lines[1], ...lines.slice(3)].join('\n'),
      ['importDamaged', { line: 2 }]],
  ];
  for (const [what, file, want] of cases) {
    assert.deepEqual(refusal(typeof file === 'string' ? encode(file) : file), want, what);
  }
});

test('a change of any one byte of a file is refused', () => {
  const bytes = encode(exportText(results.slice(0, 1), games.slice(1, 2)));
  for (let i = 0; i < bytes.length; i++) {
    for (const xor of [0x01, 0x20]) {
      const changed = bytes.slice();
      changed[i] ^= xor;
      assert.notEqual(refusal(changed), null, 'byte ' + i + ' ^ ' + xor);
    }
  }
});
