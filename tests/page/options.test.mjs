// The address's options: the time of day of ?time=, the switches, the download's name.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { parseTime, readOptions, recordingFileName } from '../../src/page/options.js';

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
