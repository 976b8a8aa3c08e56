// The address's options for the page (its query): no storage, no page, so that the tests can
// read them under Node.js.
import { kLinkPrefix } from './share-link.js';

// ?time=HH:MM:SS.CC: the time of day the game's market is drawn from, as [h, m, s, cc]; null
// when it is not one.
export function parseTime(text) {
  const m = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(text || '');
  if (!m) return null;
  const t = m.slice(1).map(Number);
  return t[0] < 24 && t[1] < 60 && t[2] < 60 ? t : null;
}

export function readOptions(search) {
  const params = new URLSearchParams(search);
  const time = params.get('time');
  const timeOfDay = parseTime(time);
  return {
    timeOfDay,
    // The ?time= the page could not read, to say so; null when fine.
    badTime: time !== null && !timeOfDay ? time : null,
    muted: params.get('mute') === '1',
    bench: params.get('bench') === '1',
    // ?audio=script-processor: the fallback for browsers without AudioWorklet, on any browser.
    worklets: params.get('audio') !== 'script-processor',
  };
}

// The mark in sessionStorage of a file opened here, handed over to the next load to replay.
export const kHandoverKey = 'kotir-open';

// Where the address asks for a replay: 'link' (a Share link, after its #), 'address' (?play=),
// or null.
export function replayInAddress(search, hash) {
  if ((hash || '').startsWith(kLinkPrefix)) return 'link';
  return new URLSearchParams(search).has('play') ? 'address' : null;
}

// The name a replay's file is given in the program's files, which the program's messages name:
// the player's own (the last name of a path), or `fallback` where that is no file name or
// `taken` says it is taken.
export function replayFileName(given, fallback, taken) {
  // eslint-disable-next-line no-control-regex
  const name = String(given || '').split(/[/\\]/).pop().replace(/[\u0000-\u001f\u007f]/g, '');
  return name && name !== '.' && name !== '..' && !taken(name) ? name : fallback;
}

// The download's name: the local time it was made, to the minute.
export function recordingFileName(t) { return 'kotir-' + fileStamp(t) + '.rec'; }

const two = (n) => String(n).padStart(2, '0');

// The date as the player's calendar has it, YYYY-MM-DD.
export function localDate(t = new Date()) {
  return t.getFullYear() + '-' + two(t.getMonth() + 1) + '-' + two(t.getDate());
}

// The local date and minute, YYYY-MM-DD HH:MM, as the results keep a game's end.
export function localMinute(t) {
  return localDate(t) + ' ' + two(t.getHours()) + ':' + two(t.getMinutes());
}

// The local time in a file's name: YYYYMMDD-HHMM, or YYYYMMDD-HHMMSS with its seconds.
export function fileStamp(t, withSeconds = false) {
  return t.getFullYear() + two(t.getMonth() + 1) + two(t.getDate()) + '-' + two(t.getHours()) +
      two(t.getMinutes()) + (withSeconds ? two(t.getSeconds()) : '');
}
