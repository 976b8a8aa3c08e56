// The file "Export my games" writes and "Import" reads: every kept game's recording and every
// result, so that a player keeps them when the browser clears its storage. Lines of text, each
// ending with " ~" and the CRC-32 of the file up to that mark, as a recording's do, so that a
// changed, lost or reordered line is found:
//   kotir-games 1                 the format
//   result {JSON}                 one a result, as the results store keeps it
//   game {JSON}                   one a kept game: its record, the recording as "recording"
//                                 (its text) or, if it is no UTF-8, "base64"
//   end RESULTS GAMES             the counts; a file without it was cut short
// No page, for the tests under Node.js; a refusal is thrown as {kind, detail}, a key of the
// page's texts.
import { checkSuffix, crc32 } from './crc32.js';
import { wholeGame } from './games-store.js';
import { wholeResult } from './results-store.js';

export const kGamesFormat = 1;
const kHeader = 'kotir-games';
// More than a hundred games of 499 days each, many times over.
export const kMaxImportBytes = 64 << 20;

const encoder = new TextEncoder();
const kLineEnd = Uint8Array.of(10);
const strict = new TextDecoder('utf-8', { fatal: true });

function toBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function gameLine(g) {
  const { bytes, ...rest } = g;
  let text = null;
  try {
    text = strict.decode(bytes);
  } catch (e) {
    text = null;
  }
  return JSON.stringify(text !== null ? { ...rest, recording: text }
    : { ...rest, base64: toBase64(bytes) });
}

// The file's text for `results` and `games`.
export function exportText(results, games) {
  const lines = [kHeader + ' ' + kGamesFormat,
    ...results.map((r) => 'result ' + JSON.stringify(r)),
    ...games.map((g) => 'game ' + gameLine(g)),
    'end ' + results.length + ' ' + games.length];
  let crc = 0;
  return lines.map((line) => {
    crc = crc32(encoder.encode(line), crc);
    const tail = checkSuffix(crc) + '\n';
    crc = crc32(encoder.encode(tail), crc);
    return line + tail;
  }).join('');
}

function fromEntry(kind, json) {
  let value;
  try {
    value = JSON.parse(json);
  } catch (e) {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  if (kind === 'result') return wholeResult(value) ? value : null;
  const { recording, base64, ...record } = value;
  try {
    if (typeof recording === 'string') {
      record.bytes = encoder.encode(recording);
    } else if (typeof base64 === 'string') {
      record.bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    }
  } catch (e) {
    return null;
  }
  return wholeGame(record) ? record : null;
}

// {results, games} of an export's bytes; the first fault refuses the whole file: empty
// ('importEmpty'), no export of this page's ('importNotOurs'), another format ('importFormat',
// {theirs}), cut short ('importCut'), a line damaged or not whole ('importDamaged', {line}).
export function readExport(bytes) {
  if (!bytes.length) throw { kind: 'importEmpty' };
  const start = new TextDecoder().decode(bytes.subarray(0, kHeader.length + 1));
  if (start !== kHeader + ' ') throw { kind: 'importNotOurs' };
  const results = [], games = [];
  let crc = 0, line = 0, at = 0, ended = false;
  for (let nl = bytes.indexOf(10); nl >= 0; at = nl + 1, nl = bytes.indexOf(10, at)) {
    line++;
    const damaged = { kind: 'importDamaged', detail: { line } };
    // A line a Windows editor ended in CR LF checks as the LF it was written with.
    const end = nl > at && bytes[nl - 1] === 13 ? nl - 1 : nl;
    const mark = end - 10;
    if (ended || mark < at) throw damaged;
    crc = crc32(bytes, crc, at, mark);
    let text;
    try {
      if (checkSuffix(crc) !== strict.decode(bytes.subarray(mark, end))) throw damaged;
      text = strict.decode(bytes.subarray(at, mark));
    } catch (e) {
      throw damaged;
    }
    crc = crc32(kLineEnd, crc32(bytes, crc, mark, end));
    if (line === 1) {
      if (text !== kHeader + ' ' + kGamesFormat) {
        throw { kind: 'importFormat', detail: { theirs: text.slice(kHeader.length + 1, 40) } };
      }
      continue;
    }
    const space = text.indexOf(' ');
    const kind = text.slice(0, space);
    if (kind === 'end') {
      if (text !== 'end ' + results.length + ' ' + games.length) throw damaged;
      ended = true;
      continue;
    }
    const entry = kind === 'result' || kind === 'game'
      ? fromEntry(kind, text.slice(space + 1)) : null;
    if (!entry) throw damaged;
    (kind === 'result' ? results : games).push(entry);
  }
  if (!ended) throw { kind: 'importCut' };
  if (at < bytes.length) throw { kind: 'importDamaged', detail: { line: line + 1 } };
  return { results, games };
}
