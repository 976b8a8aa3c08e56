// What the page refuses of a recording before the program sees it: an address off the site,
// an empty file, a file that is no text, a file of another format or version. No page, for the tests under Node.js; a
// refusal is thrown as {kind, detail}, a key of the page's texts.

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
