// The picture's size and its prescale, worked out from the room it has: as large as fits, by a
// whole multiple where one fills well, else prescaled by a whole number and smoothed down to the
// size, so that pixels stay sharp and only their edges blend. Arithmetic only, for the tests.

// A whole multiple is kept while it is at least this share of the largest fit.
const kWholeShare = 0.9;
// The keys go beside the picture from this shape on, below it up to it.
const kBesideAspect = 1.15;
// The picture is shown in bands of rows, each a canvas of its own (layout.js says why).
export const kBands = 8;
export const kBandRows = 480 / kBands;

export function keysGo(keypadShown, width, height) {
  return keypadShown && width > height * kBesideAspect ? 'beside' : 'below';
}

// For a stage of `width` × `height` CSS pixels at `dpr` device pixels each: the picture's size
// in device pixels, its scale ('fit' or the whole multiple), and the prescale of its canvases.
export function fitPicture(width, height, dpr) {
  const space = Math.min(width * dpr / 640, height * dpr / 480);
  const whole = Math.floor(space);
  const isWhole = whole >= 1 && whole >= kWholeShare * space;
  const scale = isWhole ? whole : Math.max(space, 0.25);
  // In device pixels, so that whole multiples repeat every pixel the same number of times;
  // a prescaled picture is a whole number of device pixels a band high, and its shape kept.
  const unit = 3 * kBands;
  const shownHeight = isWhole ? 480 * whole
    : Math.max(unit, Math.floor(480 * scale / unit) * unit);
  const shownWidth = shownHeight * 4 / 3;
  return {
    width: shownWidth,
    height: shownHeight,
    scale: isWhole ? String(whole) : 'fit',
    prescale: isWhole ? 1 : Math.ceil(shownWidth / 640 - 1e-9),
  };
}

// Rows y to y + h, columns x to x + w of the 640 × 480 picture `from` (a pixel a word), each
// pixel repeated `p` × `p` times into `to`, a band of rows from `bandTop` at `p` times the size.
export function prescaleInto(from, to, p, x, y, w, h, bandTop) {
  const stride = 640 * p;
  for (let row = y; row < y + h; row++) {
    const line = (row - bandTop) * p * stride + x * p;
    let o = line;
    for (let i = row * 640 + x, end = i + w; i < end; i++) {
      const c = from[i];
      for (let k = 0; k < p; k++) to[o++] = c;
    }
    for (let k = 1; k < p; k++) to.copyWithin(line + k * stride, line, line + w * p);
  }
}
