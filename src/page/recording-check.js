// What the page refuses of a recording before the program sees it: an address off the site,
// an empty file, a file that is no text, a file of another format or version, and of a game
// kept to be played on, a line that fails its check. No page, for the tests under Node.js; a
// refusal is thrown as {kind, detail}, a key of the page's texts.
import { checkSuffix, crc32 } from './crc32.js';

// ?play=: a path on this site (`page` is the page's address), never another origin nor a
// data:, blob: or javascript: address, so that nobody's link can make a visitor's page read
// what it likes. The URL to fetch, or null.
export function playAddress(text, page) {
  // Control characters are what the first test looks for.
  // eslint-disable-next-line no-control-regex
  if (!text || /[\\\u0000-\u001f\u007f]/.test(text) || /^[a-z][a-z0-9+.-]*:/i.test(text) ||
      text.startsWith('//')) {
    return null;
  }
  let url;
  try {
    url = new URL(text, page);
  } catch (e) {
    return null;
  }
  const origin = new URL(page).origin;
  return url.origin === origin && /^https?:$/.test(url.protocol) ? url : null;
}

// A recording is lines of text: a control character other than a tab or a line's end, or a
// start that is no UTF-8, is a picture, an archive or some other file opened by mistake.
function isText(bytes) {
  for (const byte of bytes) {
    if (byte < 0x20 && byte !== 0x09 && byte !== 0x0a && byte !== 0x0d) return false;
    if (byte === 0x7f) return false;
  }
  try {
    // stream: a character cut at the end of the sample is no fault.
    new TextDecoder('utf-8', { fatal: true }).decode(bytes.subarray(0, 65536), { stream: true });
  } catch (e) {
    return false;
  }
  return true;
}

// What the page can tell before the program reads the file: that it is empty or no text, or
// that its first line names another format or version than `ours` (the program refuses those
// as well, but as damaged).
export function precheck(bytes, ours) {
  if (bytes.length === 0) throw { kind: 'empty' };
  if (!isText(bytes)) throw { kind: 'notRecording' };
  const head = new TextDecoder().decode(bytes.subarray(0, 256)).split('\n')[0];
  const m = /^kotir-recording (\S+) (\S+) ~[0-9a-f]{8}\r?$/.exec(head);
  if (m && ours && (m[1] !== '1' || m[2] !== ours)) {
    throw { kind: 'otherVersion', detail: { theirs: m[1] === '1' ? m[2] : 'format ' + m[1], ours } };
  }
  return bytes;
}

const kHeader = 'kotir-recording ';

// What the page refuses of a replay before the program sees it: precheck's refusals, and text
// that is no recording (a key script, a note), which the program refuses as well, but naming
// the file in its own memory; `name` is the file's as the player gave it (null: none), for
// the refusal to name.
export function precheckReplay(bytes, ours, name) {
  const named = name ? { name } : undefined;
  try {
    precheck(bytes, ours);
  } catch (e) {
    throw e.kind === 'notRecording' || e.kind === 'empty' ? { kind: e.kind, detail: named } : e;
  }
  if (new TextDecoder().decode(bytes.subarray(0, kHeader.length)) !== kHeader) {
    throw { kind: 'notRecording', detail: named };
  }
  return bytes;
}

const decoder = new TextDecoder();
const kLineEnd = Uint8Array.of(10);

// A kept game's recording read line by line as the program reads it (record/recording.cpp),
// so that the page offers to play on only what the program will take: each line's check, the
// header's version, the end line last; a last line without its newline is a cut, dropped.
// {keys, complete, whole: the bytes up to the last whole line}, or a refusal as precheck's,
// or {kind: 'damagedAt', detail: {line}} for the first line that is not as it was written.
export function checkRecording(bytes, ours) {
  precheck(bytes, ours);
  if (decoder.decode(bytes.subarray(0, kHeader.length)) !== kHeader) throw { kind: 'notRecording' };
  let crc = 0, line = 0, keys = 0, complete = false, start = 0;
  for (let nl = bytes.indexOf(10); nl >= 0; start = nl + 1, nl = bytes.indexOf(10, start)) {
    line++;
    const damaged = { kind: 'damagedAt', detail: { line } };
    // A line a Windows editor ended in CR LF checks as the LF it was written with.
    const end = nl > start && bytes[nl - 1] === 13 ? nl - 1 : nl;
    const mark = end - 10;
    if (complete || mark < start) throw damaged;
    crc = crc32(bytes, crc, start, mark);
    if (checkSuffix(crc) !== decoder.decode(bytes.subarray(mark, end))) throw damaged;
    crc = crc32(kLineEnd, crc32(bytes, crc, mark, end));
    const text = decoder.decode(bytes.subarray(start, mark));
    if (line === 2) {
      if (!/^--time \d\d:\d\d:\d\d\.\d\d$/.test(text)) throw damaged;
    } else if (line === 3 && text.startsWith('--lang ')) {
      if (!/^--lang (ru|en)$/.test(text)) throw damaged;
    } else if (text.startsWith('end ')) {
      if (text !== 'end ' + keys) throw damaged;
      complete = true;
    } else if (line > 2 && !/^poll:[0-9]+$/.test(text)) {
      // A line of polls alone is the ticker's, written before the picture it led to was shown.
      keys++;
    }
  }
  // Cut before its time was written, or with something after its end line.
  if (line < 2) throw { kind: 'damagedAt', detail: { line: line + 1 } };
  if (complete && start < bytes.length) throw { kind: 'damagedAt', detail: { line: line + 1 } };
  return { keys, complete, whole: start };
}
