// Recordings as the program writes them, for the page's unit tests: each line ending with
// " ~" and the CRC-32 of the file up to that mark.
import { checkSuffix, crc32 } from '../../src/page/crc32.js';

const encoder = new TextEncoder();

export function checkedLines(lines) {
  let crc = 0;
  return lines.map((line) => {
    crc = crc32(encoder.encode(line), crc);
    const tail = checkSuffix(crc) + '\n';
    crc = crc32(encoder.encode(tail), crc);
    return line + tail;
  }).join('');
}

// A recording of `keys` (one token a line), cut unless `end`.
export function recording(keys, { version = '1.0.0', end = false, lang = null } = {}) {
  return checkedLines(['kotir-recording 1 ' + version, '--time 12:00:00.00',
    ...(lang ? ['--lang ' + lang] : []), ...keys, ...(end ? ['end ' + keys.length] : [])]);
}
