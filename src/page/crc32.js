// CRC-32 (the polynomial of zip and PNG), as the program checks each line of its recordings
// with, and the page each line of an export of its games.

const table = new Uint32Array(256);
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  table[n] = c >>> 0;
}

// The CRC-32 of bytes[from, to), continuing from `crc`.
export function crc32(bytes, crc = 0, from = 0, to = bytes.length) {
  let c = ~crc >>> 0;
  for (let i = from; i < to; i++) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

// " ~" and the check's eight lowercase hexadecimal digits, as a line's check is written.
export function checkSuffix(crc) {
  return ' ~' + crc.toString(16).padStart(8, '0');
}
