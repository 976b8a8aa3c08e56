// The picture's fit: whole multiples where they fill well, else a prescale smoothed down, a
// whole number of device pixels a band high, and the pixels repeated into the bands.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fitPicture, kBandRows, keysGo, prescaleInto } from '../../src/page/scaling.js';

test('the picture takes the largest whole multiple that fills nine tenths, else the fit', () => {
  const cases = [
    // [stage width, height, dpr] → [width, height, scale, prescale], in device pixels
    [[640, 480, 1], [640, 480, '1', 1]],
    [[1280, 960, 1], [1280, 960, '2', 1]],
    [[1400, 1000, 1], [1280, 960, '2', 1]],
    [[640, 480, 2], [1280, 960, '2', 1]],
    [[1100, 800, 1], [1056, 792, 'fit', 2]],
    [[1000, 2000, 1], [992, 744, 'fit', 2]],
    [[600, 450, 1], [576, 432, 'fit', 1]],
    [[360, 740, 3], [1056, 792, 'fit', 2]],
    // No smaller than a quarter, whatever the room.
    [[10, 10, 1], [160, 120, 'fit', 1]],
  ];
  for (const [[w, h, dpr], [width, height, scale, prescale]] of cases) {
    const what = w + ' × ' + h + ' at ' + dpr;
    assert.deepEqual(fitPicture(w, h, dpr), { width, height, scale, prescale }, what);
    assert.equal(height % 24, 0, what + ': a whole device pixel a band');
    assert.equal(width * 3, height * 4, what + ': the shape kept');
  }
});

test('the keys go beside the picture on a wide screen only, and only when shown', () => {
  assert.equal(keysGo(true, 1200, 1000), 'beside');
  assert.equal(keysGo(true, 1150, 1000), 'below');
  assert.equal(keysGo(false, 2000, 1000), 'below');
  assert.equal(keysGo(true, 400, 800), 'below');
});

test('a prescale repeats each pixel of the part drawn into a square, and nothing else', () => {
  const p = 3;
  const from = Uint32Array.from({ length: 640 * 480 }, (_, i) => i + 1);
  const to = new Uint32Array(640 * p * kBandRows * p);
  const band = 2;
  const bandTop = band * kBandRows;
  const [x, y, w, h] = [5, bandTop + 4, 3, 2];
  prescaleInto(from, to, p, x, y, w, h, bandTop);
  for (let row = 0; row < kBandRows * p; row++) {
    for (let col = 0; col < 640 * p; col++) {
      const px = Math.floor(col / p);
      const py = bandTop + Math.floor(row / p);
      const inside = px >= x && px < x + w && py >= y && py < y + h;
      const want = inside ? from[py * 640 + px] : 0;
      if (to[row * 640 * p + col] !== want) {
        assert.fail('at (' + col + ', ' + row + '): ' + to[row * 640 * p + col] + ', not ' + want);
      }
    }
  }
});
