// The address's options: the time of day of ?time=, the switches, the download's name, where a
// replay is asked for and the name its file is given.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  parseTime, readOptions, recordingFileName, replayFileName, replayInAddress,
} from '../../src/page/options.js';

test('?time= is read as hours, minutes, seconds and hundredths within a day', () => {
  const cases = [
    ['00:00:00.00', [0, 0, 0, 0]],
    ['12:34:56.78', [12, 34, 56, 78]],
    ['23:59:59.99', [23, 59, 59, 99]],
    ['24:00:00.00', null],
    ['23:60:00.00', null],
    ['23:59:60.00', null],
    ['1:02:03.04', null],
    ['12:34:56', null],
    ['12:34:56.789', null],
    [' 12:34:56.78', null],
    ['', null],
    [null, null],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseTime(text), want, String(text));
});

test('an unreadable ?time= is given back to be reported, and the switches read as set', () => {
  assert.deepEqual(readOptions('?time=25:00:00.00&mute=1'), {
    timeOfDay: null, badTime: '25:00:00.00', muted: true, bench: false, worklets: true,
  });
  assert.deepEqual(readOptions('?time=08:00:00.50&bench=1&audio=script-processor'), {
    timeOfDay: [8, 0, 0, 50], badTime: null, muted: false, bench: true, worklets: false,
  });
  assert.deepEqual(readOptions(''), {
    timeOfDay: null, badTime: null, muted: false, bench: false, worklets: true,
  });
});

test('the download is named by the local date and time to the minute', () => {
  assert.equal(recordingFileName(new Date(2024, 0, 5, 7, 9, 59)), 'kotir-20240105-0709.rec');
  assert.equal(recordingFileName(new Date(1999, 11, 31, 23, 58)), 'kotir-19991231-2358.rec');
});

test('a replay is asked for by a Share link\'s fragment, else by ?play=', () => {
  const cases = [
    ['', '', null],
    ['?time=12:00:00.00', '#top', null],
    ['?play=game.rec', '', 'address'],
    ['?lang=en&play=', '', 'address'],
    ['', '#rec=q6qq', 'link'],
    ['?play=game.rec', '#rec=q6qq', 'link'],
    ['?rec=q6qq', '#play', null],
  ];
  for (const [search, hash, want] of cases) {
    assert.equal(replayInAddress(search, hash), want, search + hash);
  }
});

test('a replay\'s file keeps the player\'s name, unless that is no name or one taken', () => {
  const taken = (name) => name === 'Kotir.PCX';
  const cases = [
    ['garbage.txt', 'garbage.txt'],
    ['my game.rec', 'my game.rec'],
    ['records/day 3.rec', 'day 3.rec'],
    ['C:\\games\\old.rec', 'old.rec'],
    ['tab\tand\nline.rec', 'tabandline.rec'],
    ['Kotir.PCX', 'link.rec'],
    ['records/', 'link.rec'],
    ['..', 'link.rec'],
    ['.', 'link.rec'],
    ['', 'link.rec'],
    [null, 'link.rec'],
  ];
  for (const [given, want] of cases) {
    assert.equal(replayFileName(given, 'link.rec', taken), want, String(given));
  }
});
