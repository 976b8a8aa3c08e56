// Where the picture, the on-screen keys and the bar go, and the picture's size: as large as
// fits in what they leave, by a whole multiple where one fills well, else prescaled by a whole
// number and smoothed down to the size, so that pixels stay sharp and only their edges blend.
// The program's picture comes here as it changes, and what is shown is drawn from it.
'use strict';

(function () {
  const root = document.documentElement;
  const stage = document.getElementById('stage');
  const sharp = document.getElementById('sharp');
  const keypad = document.getElementById('keypad');
  // A whole multiple is kept while it is at least this share of the largest fit.
  const kWholeShare = 0.9;
  // The keys go beside the picture from this shape on, below it up to it.
  const kBesideAspect = 1.15;
  // The picture is shown in bands of rows, each a canvas of its own: the browser copies all of
  // a changed canvas for every frame it shows, and the ticker's steps change one band. Each
  // band ends on a whole device pixel, where smoothing down blends no pixels of two bands, so
  // the bands show what one canvas would.
  const kBands = 8;
  const kBandRows = 480 / kBands;
  let prescale = 0;  // 1 while the picture is shown by whole multiples
  let bands = [];    // [canvas, context] from the top
  let picture = null;  // the program's picture, whole, as last shown (ImageData)
  let block = null;    // one band's prescaled pixels, the part last drawn in it up to date

  // Rows y to y + h of the picture, prescaled into the bands they fall in.
  function redraw(image, x, y, w, h) {
    picture = image;
    if (!bands.length || w <= 0 || h <= 0) return;
    for (let band = Math.floor(y / kBandRows); band * kBandRows < y + h; band++) {
      const top = Math.max(y, band * kBandRows);
      const bottom = Math.min(y + h, (band + 1) * kBandRows);
      put(image, bands[band][1], x, top, w, bottom - top, band * kBandRows);
    }
  }

  function put(image, context, x, y, w, h, bandTop) {
    const p = prescale;
    const stride = 640 * p;
    const from = new Uint32Array(image.data.buffer);
    const to = new Uint32Array(block.data.buffer);
    for (let row = y; row < y + h; row++) {
      const line = (row - bandTop) * p * stride + x * p;
      let o = line;
      for (let i = row * 640 + x, end = i + w; i < end; i++) {
        const c = from[i];
        for (let k = 0; k < p; k++) to[o++] = c;
      }
      for (let k = 1; k < p; k++) to.copyWithin(line + k * stride, line, line + w * p);
    }
    // Only the part drawn goes to the canvas.
    context.putImageData(block, 0, 0, x * p, (y - bandTop) * p, w * p, h * p);
  }

  function fit() {
    const dpr = window.devicePixelRatio || 1;
    root.dataset.layout = !keypad.hidden && innerWidth > innerHeight * kBesideAspect
      ? 'beside' : 'below';
    // The stage's cell is what the keys, the bar and the text panel leave.
    const space = Math.min(stage.clientWidth * dpr / 640, stage.clientHeight * dpr / 480);
    const whole = Math.floor(space);
    const isWhole = whole >= 1 && whole >= kWholeShare * space;
    const scale = isWhole ? whole : Math.max(space, 0.25);
    // In device pixels, so that whole multiples repeat every pixel the same number of times;
    // a prescaled picture is a whole number of device pixels a band high, and its shape kept.
    const unit = 3 * kBands;
    const height = isWhole ? 480 * whole : Math.max(unit, Math.floor(480 * scale / unit) * unit);
    const width = height * 4 / 3;
    sharp.style.width = width / dpr + 'px';
    sharp.style.height = height / dpr + 'px';
    for (const [band] of bands) band.style.height = height / kBands / dpr + 'px';
    const next = isWhole ? 1 : Math.ceil(width / 640 - 1e-9);
    root.dataset.scale = isWhole ? String(whole) : 'fit';
    if (next !== prescale) {
      prescale = next;
      sharp.replaceChildren();
      bands = [];
      block = new ImageData(640 * prescale, kBandRows * prescale);
      for (let i = 0; i < kBands; i++) {
        const band = document.createElement('canvas');
        band.width = 640 * prescale;
        band.height = kBandRows * prescale;
        band.style.height = height / kBands / dpr + 'px';
        sharp.append(band);
        // A desynchronized canvas reaches the screen without a composited frame of the whole
        // page, which is most of the cost of a step of the ticker.
        bands.push([band, band.getContext('2d', { alpha: false, desynchronized: true })]);
      }
      if (picture) redraw(picture, 0, 0, 640, 480);
    }
  }

  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // The bar and the keys change the stage's room too (a button shown makes the bar wrap).
  if (window.ResizeObserver) new ResizeObserver(() => fit()).observe(stage);
  // For whatever reads the picture the player sees, such as the tests: black, as new bands are,
  // until the program draws.
  window.kotirPicture = () => {
    if (picture) return picture;
    const black = new ImageData(640, 480);
    new Uint32Array(black.data.buffer).fill(0xff000000);
    return black;
  };
  window.kotirLayout = {
    fit: fit,
    // The canvas's part that the program has just drawn.
    presented: redraw,
  };
})();
