// Where the picture, the on-screen keys and the bar go, and the picture shown at the size
// scaling.js works out. The program's picture comes here as it changes, and what is shown is
// drawn from it.
import { hooks } from './hooks.js';
import { fitPicture, kBandRows, kBands, keysGo, prescaleInto } from './scaling.js';

const root = document.documentElement;
const stage = document.getElementById('stage');
const sharp = document.getElementById('sharp');
const keypad = document.getElementById('keypad');
const bar = document.getElementById('bar');
// The picture is shown in bands of rows, each a canvas of its own: the browser copies all of
// a changed canvas for every frame it shows, and the ticker's steps change one band. Each
// band ends on a whole device pixel, where smoothing down blends no pixels of two bands, so
// the bands show what one canvas would.
let prescale = 0;  // 1 while the picture is shown by whole multiples
let bands = [];    // [canvas, context] from the top
let picture = null;  // the program's picture, whole, as last shown (ImageData)
let block = null;    // one band's prescaled pixels, the part last drawn in it up to date

// The canvas's part that the program has just drawn: rows y to y + h of the picture,
// prescaled into the bands they fall in.
export function presented(image, x, y, w, h) {
  picture = image;
  if (!bands.length || w <= 0 || h <= 0) return;
  const from = new Uint32Array(image.data.buffer);
  const to = new Uint32Array(block.data.buffer);
  for (let band = Math.floor(y / kBandRows); band * kBandRows < y + h; band++) {
    const top = Math.max(y, band * kBandRows);
    const bottom = Math.min(y + h, (band + 1) * kBandRows);
    const bandTop = band * kBandRows;
    prescaleInto(from, to, prescale, x, top, w, bottom - top, bandTop);
    // Only the part drawn goes to the canvas.
    bands[band][1].putImageData(block, 0, 0, x * prescale, (top - bandTop) * prescale,
      w * prescale, (bottom - top) * prescale);
  }
}

export function fit() {
  const dpr = window.devicePixelRatio || 1;
  root.dataset.layout = keysGo(!keypad.hidden, innerWidth, innerHeight);
  // The help opens under the bar (kotir.css).
  root.style.setProperty('--bar-bottom', bar.getBoundingClientRect().bottom + 'px');
  // The stage's cell is what the keys, the bar and the text panel leave.
  const size = fitPicture(stage.clientWidth, stage.clientHeight, dpr);
  sharp.style.width = size.width / dpr + 'px';
  sharp.style.height = size.height / dpr + 'px';
  for (const [band] of bands) band.style.height = size.height / kBands / dpr + 'px';
  root.dataset.scale = size.scale;
  if (size.prescale !== prescale) {
    prescale = size.prescale;
    sharp.replaceChildren();
    bands = [];
    block = new ImageData(640 * prescale, kBandRows * prescale);
    for (let i = 0; i < kBands; i++) {
      const band = document.createElement('canvas');
      band.width = 640 * prescale;
      band.height = kBandRows * prescale;
      band.style.height = size.height / kBands / dpr + 'px';
      sharp.append(band);
      // A desynchronized canvas reaches the screen without a composited frame of the whole
      // page, which is most of the cost of a step of the ticker.
      bands.push([band, band.getContext('2d', { alpha: false, desynchronized: true })]);
    }
    if (picture) presented(picture, 0, 0, 640, 480);
  }
}

addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
// The bar and the keys change the stage's room too (a button shown makes the bar wrap).
if (window.ResizeObserver) new ResizeObserver(() => fit()).observe(stage);
// For whatever reads the picture the player sees, such as the tests: black, as new bands are,
// until the program draws.
hooks.picture = () => {
  if (picture) return picture;
  const black = new ImageData(640, 480);
  new Uint32Array(black.data.buffer).fill(0xff000000);
  return black;
};
