// Where the picture, the on-screen keys and the bar go, and the picture's size: as large as
// fits in what they leave, by a whole multiple where one fills well, else prescaled by a whole
// number and smoothed down to the size, so that pixels stay sharp and only their edges blend.
'use strict';

(function () {
  const root = document.documentElement;
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const sharp = document.getElementById('sharp');
  const keypad = document.getElementById('keypad');
  // A whole multiple is kept while it is at least this share of the largest fit.
  const kWholeShare = 0.9;
  // The keys go beside the picture from this shape on, below it up to it.
  const kBesideAspect = 1.15;
  let prescale = 0;  // 0 while the picture is shown by whole multiples
  let context = null;

  function redraw(x, y, w, h) {
    if (!prescale || w <= 0 || h <= 0) return;
    context.drawImage(screen, x, y, w, h, x * prescale, y * prescale, w * prescale, h * prescale);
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
    // In device pixels, so that whole multiples repeat every pixel the same number of times.
    const width = Math.floor(640 * scale + 1e-6);
    const height = Math.floor(480 * scale + 1e-6);
    for (const canvas of [screen, sharp]) {
      canvas.style.width = width / dpr + 'px';
      canvas.style.height = height / dpr + 'px';
    }
    const next = isWhole ? 0 : Math.max(1, Math.ceil(width / 640 - 1e-9));
    root.dataset.scale = isWhole ? String(whole) : 'fit';
    if (next !== prescale) {
      prescale = next;
      sharp.hidden = !prescale;
      screen.style.visibility = prescale ? 'hidden' : '';
      if (prescale) {
        sharp.width = 640 * prescale;
        sharp.height = 480 * prescale;
        context = sharp.getContext('2d', { alpha: false });
        // Setting the size resets the context: nearest, for the prescale.
        context.imageSmoothingEnabled = false;
        redraw(0, 0, 640, 480);
      }
    }
  }

  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // The bar and the keys change the stage's room too (a button shown makes the bar wrap).
  if (window.ResizeObserver) new ResizeObserver(() => fit()).observe(stage);
  window.kotirLayout = {
    fit: fit,
    // The canvas's part that the program has just drawn.
    presented: redraw,
  };
})();
