#!/usr/bin/env python3
"""The page keeps up with keys at key-repeat speed: at the trading screen a held arrow key (keys
33 ms apart, as a keyboard repeats them) and a digit, as real key events; the canvas must show
the harness's picture after the same keys (outside the help ticker's box, which runs on the
clock) within WITHIN_MS of the last key: its click (9 ms) and a frame or two, with room for a
busy machine. The window has the same test (tests/shell/sdl_key_burst_test.sh).

Usage: web_key_burst_test.py --site DIR --replay KOTIR_REPLAY [--chromium PATH]
                             [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser

BURST_KEYS = 40
GAP_S = 0.033
WITHIN_MS = 100

# Watches the canvas at every animation frame from before the burst: once the page has had all
# `count` keys, the first time the canvas shows the expected picture outside the box, by the
# page's clock, goes into burst.shownAt, beside burst.lastKeyAt.
WATCH_CANVAS = '''
const [expectedBase64, box, count] = arguments;
const rgb = atob(expectedBase64);
// The expected picture as the canvas holds it, RGBA, and the box's pixels as wildcards.
const expected = new Uint8ClampedArray(640 * 480 * 4);
const masked = new Uint8Array(640 * 480);
for (let i = 0; i < 640 * 480; i++) {
  for (let c = 0; c < 3; c++) expected[4 * i + c] = rgb.charCodeAt(3 * i + c);
  expected[4 * i + 3] = 255;
  const x = i % 640, y = Math.floor(i / 640);
  masked[i] = x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3] ? 1 : 0;
}
const want = new Uint32Array(expected.buffer);
const burst = {keys: 0, lastKeyAt: null, shownAt: null, difference: null};
window.burst = burst;
addEventListener('keydown', () => {
  burst.keys++;
  burst.lastKeyAt = performance.now();
}, true);
function difference() {
  const d = kotirHooks.picture().data;
  const got = new Uint32Array(d.buffer);
  for (let i = 0; i < got.length; i++) {
    if (got[i] !== want[i] && !masked[i]) {
      const p = 4 * i;
      return `at ${i % 640},${Math.floor(i / 640)} the canvas shows ${[d[p], d[p + 1], d[p + 2]]}` +
          `, not ${[expected[p], expected[p + 1], expected[p + 2]]}`;
    }
  }
  return null;
}
function look() {
  if (burst.keys >= count) {
    burst.difference = difference();
    if (burst.difference === null) {
      burst.shownAt = performance.now();
      return;
    }
  }
  requestAnimationFrame(look);
}
requestAnimationFrame(look);
'''


class KeyBurst(web_browser.PageTest, unittest.TestCase):
    def test_the_canvas_keeps_up_with_keys_at_key_repeat_speed(self):
        keys = ['Right'] * (BURST_KEYS - 1) + ['5']
        expected = self.harness_shot('Enter Right*%d 5 shot:s' % (BURST_KEYS - 1))
        self.open_game()
        self.to_trading_screen()

        driver = self.driver
        driver.execute_script(WATCH_CANVAS, base64.b64encode(expected).decode(),
                              web_browser.TICKER_BOX, len(keys))
        burst = ActionChains(driver)
        for i, key in enumerate(keys):
            if i > 0:
                burst.pause(GAP_S)
            burst.send_keys(Keys.ARROW_RIGHT if key == 'Right' else key)
        burst.perform()
        try:
            web_browser.wait_for(lambda: driver.execute_script('return burst.shownAt !== null'),
                                 'the picture after the burst')
        except AssertionError as e:
            self.fail('%s: %s (keys in the page %s, in the program %s)' % (
                e, driver.execute_script('return burst.difference'),
                driver.execute_script('return burst.keys'), self.dataset('keys')))
        ms = driver.execute_script('return burst.shownAt - burst.lastKeyAt')
        self.assertLessEqual(ms, WITHIN_MS, '%d keys 33 ms apart: the harness\'s picture on the '
                             'canvas %.0f ms after the last key' % (BURST_KEYS, ms))
        print('%d keys 33 ms apart, the harness\'s picture on the canvas %.0f ms after the last '
              'key' % (BURST_KEYS, ms))


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, hang_s=100))
