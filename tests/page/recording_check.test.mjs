// What the page refuses before the program reads a recording: addresses off the site, empty
// files, files that are no text, other formats and versions.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { playAddress, precheck } from '../../src/page/recording-check.js';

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
