// What the page refuses before the program reads a recording: addresses off the site, empty
// files, files that are no text, other formats and versions; and of a kept game, whatever the
// program would refuse to play on, with a recording cut mid-line taken to its last whole line.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { checkSuffix, crc32 } from '../../src/page/crc32.js';
import {
  checkRecording, playAddress, precheck, precheckReplay,
} from '../../src/page/recording-check.js';
import { checkedLines, recording } from './recording_lines.helper.mjs';

const page = 'https://kotir.example/game/index.html?time=12:00:00.00';
const encode = (text) => new TextEncoder().encode(text);

test('?play= reaches only paths on the page\'s own site', () => {
  const cases = [
    ['game.rec', 'https://kotir.example/game/game.rec'],
    ['/records/a.rec', 'https://kotir.example/records/a.rec'],
    ['../up.rec?x=1', 'https://kotir.example/up.rec?x=1'],
    ['https://kotir.example/game/b.rec', null],
    ['https://elsewhere.example/b.rec', null],
    ['//elsewhere.example/b.rec', null],
    ['data:text/plain;base64,AAAA', null],
    ['javascript:alert(1)', null],
    ['blob:https://kotir.example/1234', null],
    ['a\\b.rec', null],
    ['a\u0000.rec', null],
    ['a\n.rec', null],
    ['', null],
    [null, null],
  ];
  for (const [text, want] of cases) {
    const url = playAddress(text, page);
    assert.equal(url && url.href, want, JSON.stringify(text));
  }
});

test('an empty file, no text or another version is refused; other text is the program\'s', () => {
  const kinds = (bytes, ours) => {
    try {
      return precheck(bytes, ours) === bytes ? 'passed' : 'changed';
    } catch (e) {
      return [e.kind, e.detail];
    }
  };
  const cases = [
    ['an empty file', encode(''), '1.0.0', ['empty', undefined]],
    ['this version', encode('kotir-recording 1 1.0.0 ~0123abcd\nkey Enter\n'), '1.0.0', 'passed'],
    ['this version, a CR LF line', encode('kotir-recording 1 1.0.0 ~0123abcd\r\n'), '1.0.0',
      'passed'],
    ['another version', encode('kotir-recording 1 0.9.2 ~0123abcd\n'), '1.0.0',
      ['otherVersion', { theirs: '0.9.2', ours: '1.0.0' }]],
    ['another format', encode('kotir-recording 2 1.0.0 ~0123abcd\n'), '1.0.0',
      ['otherVersion', { theirs: 'format 2', ours: '1.0.0' }]],
    ['a page that knows no version', encode('kotir-recording 1 0.9.2 ~0123abcd\n'), '',
      'passed'],
    ['a key script, no recording', encode('key Enter\n'), '1.0.0', 'passed'],
    ['a first line that only looks like one', encode('kotir-recording 1 0.9.2 ~xyz\n'), '1.0.0',
      'passed'],
    ['a recording with Russian text and tabs',
      encode('kotir-recording 1 1.0.0 ~0123abcd\n\tкупить ~0123abcd\r\n'), '1.0.0', 'passed'],
    ['a picture', Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13),
      '1.0.0', ['notRecording', undefined]],
    ['a recording with a NUL far into it',
      encode('kotir-recording 1 1.0.0 ~0123abcd\n' + 'key Up\n'.repeat(20000) + '\u0000'),
      '1.0.0', ['notRecording', undefined]],
    ['a start that is no UTF-8', Uint8Array.of(0x6b, 0xff, 0xfe, 0x0a), '1.0.0',
      ['notRecording', undefined]],
    ['a UTF-8 character cut by the sample\'s end',
      encode('k'.repeat(65535) + 'ж\n'), '1.0.0', 'passed'],
  ];
  for (const [what, bytes, ours, want] of cases) assert.deepEqual(kinds(bytes, ours), want, what);
});

test('the page\'s CRC-32 is the program\'s: zip\'s and PNG\'s', () => {
  assert.equal(crc32(encode('123456789')), 0xcbf43926);
  assert.equal(crc32(encode('456789'), crc32(encode('123'))), 0xcbf43926, 'continued');
  assert.equal(checkSuffix(0x0000abcd), ' ~0000abcd');
});

test('a kept game is taken as the program will take it, and refused where it would not', () => {
  const keys = ['Enter', 'poll:30000 Esc', 'poll:20 3'];
  const cut = recording(keys);
  const ended = recording(keys, { end: true });
  const lines = cut.split('\n');
  const damagedAt = (line) => ['damagedAt', { line }];
  // The ticker's polls on lines of their own, before the pictures they led to were shown.
  const withPolls = (end) => checkedLines(['kotir-recording 1 1.0.0', '--time 12:00:00.00',
    'Enter', 'poll:20000', 'poll:20000 Esc', 'poll:9', end]);
  const outcome = (text, ours = '1.0.0') => {
    const bytes = typeof text === 'string' ? encode(text) : text;
    try {
      const { keys: n, complete, whole } = checkRecording(bytes, ours);
      return [n, complete, whole];
    } catch (e) {
      return [e.kind, e.detail];
    }
  };
  const cases = [
    ['a game cut off', cut, [3, false, encode(cut).length]],
    ['a game ended', ended, [3, true, encode(ended).length]],
    ['in English', recording(keys, { lang: 'en' }), [3, false, encode(recording(keys,
      { lang: 'en' })).length]],
    ['no key yet', recording([]), [0, false, encode(recording([])).length]],
    ['polls alone between the keys and after them', withPolls('end 2'),
      [2, true, encode(withPolls('end 2')).length]],
    ['polls alone counted as keys by the end line', withPolls('end 4'), damagedAt(7)],
    ['its lines ended in CR LF by a Windows editor', cut.replaceAll('\n', '\r\n'),
      [3, false, encode(cut.replaceAll('\n', '\r\n')).length]],
    ['cut in the middle of its last line', cut + 'poll:4 Ta',
      [3, false, encode(cut).length]],
    ['cut in the middle of its last check', cut + 'poll:4 Tab ~12ab',
      [3, false, encode(cut).length]],
    ['a key changed', cut.replace('poll:20 3', 'poll:20 4'), damagedAt(5)],
    ['a count of polls changed', cut.replace('30000', '30001'), damagedAt(4)],
    ['a check changed', cut.slice(0, -2) + (cut.at(-2) === '0' ? '1' : '0') + '\n',
      damagedAt(5)],
    ['two lines swapped', [lines[0], lines[1], lines[3], lines[2], lines[4], ''].join('\n'),
      damagedAt(3)],
    ['a line lost', [lines[0], lines[1], lines[2], lines[4], ''].join('\n'), damagedAt(4)],
    ['a line after the end line', ended + lines[4] + '\n', damagedAt(7)],
    ['a piece of a line after the end line', ended + 'poll', damagedAt(7)],
    ['cut before its time', lines[0] + '\n', damagedAt(2)],
    ['cut inside its first line', lines[0].slice(0, 20), damagedAt(1)],
    ['another version', recording(keys, { version: '0.9.9' }),
      ['otherVersion', { theirs: '0.9.9', ours: '1.0.0' }]],
    ['empty', '', ['empty', undefined]],
    ['a key script, no recording', '--time 12:00:00.00\nEnter F10\n', ['notRecording', undefined]],
    ['a picture', Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a), ['notRecording', undefined]],
  ];
  for (const [what, text, want] of cases) assert.deepEqual(outcome(text), want, what);
  // An end line that counts otherwise than the key lines before it.
  const miscounted = checkedLines(['kotir-recording 1 1.0.0', '--time 12:00:00.00', 'Enter',
    'end 2']);
  assert.deepEqual(outcome(miscounted), damagedAt(4), 'an end line that miscounts');
});

test('a replay is refused as no recording unless its first line is a recording\'s, by its name', () => {
  const outcome = (bytes, name) => {
    try {
      precheckReplay(bytes, '1.0.0', name);
      return 'passed';
    } catch (e) {
      return [e.kind, e.detail];
    }
  };
  const header = 'kotir-recording 1 1.0.0 ~0123abcd\n';
  const cases = [
    ['a recording', encode(header + '--time 12:00:00.00 ~0123abcd\n'), 'a.rec', 'passed'],
    ['a recording ended in CR LF', encode(header.replace('\n', '\r\n')), 'a.rec', 'passed'],
    ['one line of text', encode('garbage\n'), 'garbage.txt',
      ['notRecording', { name: 'garbage.txt' }]],
    ['a key script', encode('key Enter\n'), 'keys.txt', ['notRecording', { name: 'keys.txt' }]],
    ['a header after a blank', encode('\n' + header), 'a.rec', ['notRecording', { name: 'a.rec' }]],
    ['a picture', Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a), 'shot.png',
      ['notRecording', { name: 'shot.png' }]],
    ['an empty file', encode(''), 'none.rec', ['empty', { name: 'none.rec' }]],
    ['a link\'s text, which has no name', encode('garbage\n'), null, ['notRecording', undefined]],
    ['another version, as precheck refuses it', encode('kotir-recording 1 0.9.2 ~0123abcd\n'),
      'old.rec', ['otherVersion', { theirs: '0.9.2', ours: '1.0.0' }]],
  ];
  for (const [what, bytes, name, want] of cases) assert.deepEqual(outcome(bytes, name), want, what);
});
