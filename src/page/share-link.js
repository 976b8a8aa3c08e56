// The Share link's codec: a recording deflated and written in base64url after #rec=, and read
// back with a bound on what it unpacks to. Web streams only, no page, so that the tests can
// run it under Node.js. A failure is thrown as {kind}, a key of the page's texts.

export const kLinkPrefix = '#rec=';
export const kMaxLinkChars = 2000000;  // what a browser takes as an address

// Reads a stream to its end, or fails with {kind: 'tooLarge'} past the size cap.
export async function readCapped(stream, maxBytes) {
  const reader = stream.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > maxBytes) {
      reader.cancel().catch(() => {});
      throw { kind: 'tooLarge', detail: { bytes: maxBytes } };
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

export function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) throw { kind: 'badLink' };
  let binary;
  try {
    binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  } catch (e) {
    throw { kind: 'badLink' };
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function pack(bytes) {
  if (!globalThis.CompressionStream) throw { kind: 'noUnpack' };
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return toBase64Url(new Uint8Array(await new Response(stream).arrayBuffer()));
}

// A browser inflates each piece it is handed whole, before its reader takes any of it, and
// deflate packs up to 1032 bytes in one: the link goes in slices small enough that one slice's
// output is a little over the cap at worst, and no further slice once the cap is passed.
const kUnpackSliceBytes = 4096;

// The unpacked size is capped too: a small link may unpack to a great deal.
export async function unpack(text, maxBytes) {
  if (!globalThis.DecompressionStream) throw { kind: 'noUnpack' };
  if (text.length > kMaxLinkChars) throw { kind: 'tooLarge', detail: { bytes: maxBytes } };
  const packed = fromBase64Url(text);
  let inflater;
  try {
    inflater = new DecompressionStream('deflate-raw');
  } catch (e) {
    throw { kind: 'noUnpack' };
  }
  const writer = inflater.writable.getWriter();
  // The writer waits for the reader: a slice goes in when the last one's output is taken. When
  // the reader stops, the stream errs, and so does the next wait here.
  (async () => {
    for (let at = 0; at < packed.length; at += kUnpackSliceBytes) {
      await writer.ready;
      writer.write(packed.subarray(at, at + kUnpackSliceBytes)).catch(() => {});
    }
    await writer.close();
  })().catch(() => {});
  try {
    return await readCapped(inflater.readable, maxBytes);
  } catch (e) {
    writer.abort().catch(() => {});
    throw e && e.kind === 'tooLarge' ? e : { kind: 'badLink' };
  }
}
