// What the page refuses of a recording before the program sees it: an address off the site,
// an empty file, a file of another format or version. No page, for the tests under Node.js; a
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

// What the page can tell before the program reads the file: that it is empty, or that its
// first line names another format or version than `ours` (the program refuses those as well).
export function precheck(bytes, ours) {
  if (bytes.length === 0) throw { kind: 'empty' };
  const head = new TextDecoder().decode(bytes.subarray(0, 256)).split('\n')[0];
  const m = /^kotir-recording (\S+) (\S+) ~[0-9a-f]{8}\r?$/.exec(head);
  if (m && ours && (m[1] !== '1' || m[2] !== ours)) {
    throw { kind: 'otherVersion', detail: { theirs: m[1] === '1' ? m[2] : 'format ' + m[1], ours } };
  }
  return bytes;
}
