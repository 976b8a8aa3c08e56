#!/usr/bin/env python3
"""The page keeps up with keys at key-repeat speed: at the trading screen a held arrow key (keys
33 ms apart, as a keyboard repeats them) and a digit, as real key events; the canvas must show
the harness's picture after the same keys (outside the help ticker's box, which runs on the
clock) within WITHIN_MS of the last key: its click (9 ms) and a frame or two, with room for a
busy machine. The window has the same test (tests/sdl_key_burst_test.sh).

Usage: web_key_burst_test.py --site DIR --replay KOTIR_REPLAY [--chromium PATH]
                             [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import argparse
import base64
import os
import shutil
import signal
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser

SKIPPED = 77
BURST_KEYS = 40
GAP_S = 0.033
WITHIN_MS = 100
TICKER_BOX = [100, 60, 540, 90]  # x1, y1, x2, y2 inclusive
WAIT_S = 20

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
const context = document.getElementById('screen').getContext('2d');
const burst = {keys: 0, lastKeyAt: null, shownAt: null, difference: null};
window.burst = burst;
addEventListener('keydown', () => {
  burst.keys++;
  burst.lastKeyAt = performance.now();
}, true);
function difference() {
  const d = context.getImageData(0, 0, 640, 480).data;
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


def dataset(driver, name):
    return driver.execute_script(
        'return document.documentElement.dataset[arguments[0]] || null', name)


def run(driver, site, args):
    keys = ['Right'] * (BURST_KEYS - 1) + ['5']
    expected = web_browser.harness_picture(
        args.replay, os.path.join(args.site, 'Kotir.PCX'),
        'Enter Right*%d 5 shot:s' % (BURST_KEYS - 1))

    driver.get(site.url + '?time=12:00:00.00')
    web_browser.wait_for(lambda: dataset(driver, 'state') == 'ready', 'the page to load', WAIT_S)
    ActionChains(driver).send_keys(Keys.SPACE).perform()
    web_browser.wait_for(lambda: dataset(driver, 'graphics') == '1', 'the title', WAIT_S)
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    web_browser.wait_for(lambda: int(dataset(driver, 'polls') or 0) > 0, 'the trading screen',
                         WAIT_S)

    driver.execute_script(WATCH_CANVAS, base64.b64encode(expected).decode(), TICKER_BOX,
                          len(keys))
    burst = ActionChains(driver)
    for i, key in enumerate(keys):
        if i > 0:
            burst.pause(GAP_S)
        burst.send_keys(Keys.ARROW_RIGHT if key == 'Right' else key)
    burst.perform()
    try:
        web_browser.wait_for(lambda: driver.execute_script('return burst.shownAt !== null'),
                             'the picture after the burst', WAIT_S)
    except AssertionError as e:
        print('FAIL: %s: %s (keys in the page %s, in the program %s)' % (
            e, driver.execute_script('return burst.difference'),
            driver.execute_script('return burst.keys'), dataset(driver, 'keys')))
        return 1
    ms = driver.execute_script('return burst.shownAt - burst.lastKeyAt')
    if ms > WITHIN_MS:
        print('FAIL: %d keys 33 ms apart: the harness\'s picture on the canvas %.0f ms after the '
              'last key, not within %d ms' % (BURST_KEYS, ms, WITHIN_MS))
        return 1
    print('PASS: %d keys 33 ms apart, the harness\'s picture on the canvas %.0f ms after the '
          'last key' % (BURST_KEYS, ms))
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--replay', required=True)
    parser.add_argument('--chromium')
    parser.add_argument('--chromedriver')
    args = parser.parse_args()
    args.site, args.replay = os.path.abspath(args.site), os.path.abspath(args.replay)
    # A hang anywhere fails the run rather than holding the test command.
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError('test hung')))
    signal.alarm(100)

    work = tempfile.mkdtemp(prefix='kotir-web-burst-')
    driver = None
    site = None
    try:
        driver, why = web_browser.start_browser(os.path.join(work, 'profile'), args.chromium,
                                                args.chromedriver)
        if driver is None:
            print('SKIPPED: ' + why)
            return SKIPPED
        site = web_browser.Site(args.site)
        return run(driver, site, args)
    finally:
        if driver is not None:
            driver.quit()
        if site is not None:
            site.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
