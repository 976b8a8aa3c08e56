// The Share link's codec: what goes in comes out, and a damaged or oversized link is refused
// with the page's reason.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import zlib from 'node:zlib';

import {
  fromBase64Url, kMaxLinkChars, pack, toBase64Url, unpack,
} from '../../src/page/share-link.js';

const recording = new TextEncoder().encode(
  'kotir-recording 1 1.0.0 ~0123abcd\ntime 12:00:00.00\n' + 'key Enter\n'.repeat(500) +
  'end F10 ~89abcdef\n');
const kBound = 8 << 20;
// Node.js has raw deflate in its web streams from 18.20 and 20.12 on; browsers have had it
// longer.
const noRawDeflate = (() => {
  try {
    new CompressionStream('deflate-raw');
    return false;
  } catch (e) {
    return 'this Node.js has no raw deflate in its CompressionStream';
  }
})();

async function refusal(promise) {
  try {
    await promise;
  } catch (e) {
    return e.kind;
  }
  return 'accepted';
}

test('base64url round-trips every byte value in the address-safe alphabet, unpadded', () => {
  for (const length of [0, 1, 2, 3, 256, 0x8000 + 7]) {
    const bytes = Uint8Array.from({ length }, (_, i) => (i * 7 + 3) & 0xff);
    const text = toBase64Url(bytes);
    assert.match(text, /^[A-Za-z0-9_-]*$/, 'length ' + length);
    assert.deepEqual(fromBase64Url(text), bytes, 'length ' + length);
  }
});

test('a packed recording unpacks to the same bytes, smaller than it was', { skip: noRawDeflate },
  async () => {
    const text = await pack(recording);
    assert.ok(text.length < recording.length / 4, text.length + ' characters');
    assert.deepEqual(await unpack(text, kBound), recording);
  });

test('a damaged, oversized or overlong link is refused with its reason', { skip: noRawDeflate },
  async () => {
    const good = await pack(recording);
    const cases = [
      ['a character outside base64url', good.slice(0, 10) + '+' + good.slice(11), 'badLink'],
      ['a cut link', good.slice(0, good.length >> 1), 'badLink'],
      ['a length base64 cannot have', 'AAAAA', 'badLink'],
      ['bytes that are not deflate', toBase64Url(recording.subarray(0, 40)), 'badLink'],
      ['more than the page holds once unpacked', good, 'tooLarge', recording.length - 1],
      ['longer than an address', 'A'.repeat(kMaxLinkChars + 1), 'tooLarge'],
    ];
    for (const [what, text, kind, bound = kBound] of cases) {
      assert.equal(await refusal(unpack(text, bound)), kind, what);
    }
    assert.equal(await refusal(unpack(good, recording.length)), 'accepted', 'exactly the bound');
  });

// A browser's inflater (Chromium's) inflates each piece it is handed whole, however far that
// runs past what its reader takes; this one does the same, and counts what it makes. Node's own
// waits for its reader, and so would hide a link that is handed over in one piece.
class EagerInflater {
  constructor(format) {
    assert.equal(format, 'deflate-raw');
    const inflater = zlib.createInflateRaw();
    let out = [];
    inflater.on('data', (bytes) => out.push(new Uint8Array(bytes)));
    this.made = 0;
    // A flush is answered once all that was written before it has come out; then the reader
    // gets it all at once.
    const inflate = (chunk, queue) => new Promise((resolve, reject) => {
      inflater.once('error', reject);
      const done = () => {
        inflater.off('error', reject);
        for (const bytes of out) {
          this.made += bytes.length;
          queue.enqueue(bytes);
        }
        out = [];
        resolve();
      };
      if (chunk) {
        inflater.write(chunk);
        inflater.flush(zlib.constants.Z_SYNC_FLUSH, done);
      } else {
        inflater.end(done);
      }
    });
    const stream = new globalThis.TransformStream({
      transform: inflate,
      flush: (queue) => inflate(null, queue),
    });
    this.writable = stream.writable;
    this.readable = stream.readable;
    EagerInflater.last = this;
  }
}

test('a link that inflates to far more than the page holds is refused before it is inflated',
  { skip: noRawDeflate }, async (t) => {
    // 100 MB of zeros in about 100 KB: a link a browser takes.
    const bomb = toBase64Url(zlib.deflateRawSync(Buffer.alloc(100 << 20), { level: 9 }));
    assert.ok(bomb.length < kMaxLinkChars, bomb.length + ' characters');
    const browsers = globalThis.DecompressionStream;
    globalThis.DecompressionStream = EagerInflater;
    t.after(() => { globalThis.DecompressionStream = browsers; });

    assert.deepEqual(await unpack(await pack(recording), kBound), recording,
      'a recording is still read whole');
    assert.equal(await refusal(unpack(bomb, kBound)), 'tooLarge');
    const made = EagerInflater.last.made;
    assert.ok(made > kBound && made <= 2 * kBound, made + ' bytes inflated for a limit of ' +
      kBound);
  });
