#!/usr/bin/env python3
"""The page on phones, tablets and desktops: at each size the picture, the on-screen keys and
the bar lie inside the viewport without overlapping, and the picture is at least 90 % as large
as the space they leave allows, by a whole multiple where one fills that well; the bands that
show it show the program's picture, every pixel. On a phone the Results table fits its width and
the panels lie above the keys, whose hints are whole; the help hides what is under it and
leaves the bar free.

Usage: web_layout_tests.py --site DIR [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import math
import sys
import unittest

import web_browser

# width, height, device pixels per CSS pixel, touch screen
SIZES = [(390, 844, 3, True), (844, 390, 3, True), (768, 1024, 2, True), (1366, 768, 1, False),
         (1920, 1080, 1, False)]

BOXES = '''
const box = (e) => { const r = e.getBoundingClientRect();
                     return [r.left, r.top, r.right, r.bottom]; };
const shown = (e) => e.getClientRects().length > 0;
const sharp = document.getElementById('sharp');
return {
  viewport: [innerWidth, innerHeight], dpr: devicePixelRatio,
  picture: box(sharp),
  sharpSize: [sharp.firstChild.width,
              Array.from(sharp.children).reduce((h, c) => h + c.height, 0)],
  others: [document.getElementById('bar'), document.getElementById('console'),
           ...document.querySelectorAll('#keypad .keys')].filter(shown).map(box),
  keys: Array.from(document.querySelectorAll('#keypad [data-code]')).filter(shown).map(box),
};
'''

# The rows of the picture that the bands show as the picture is,
# each pixel repeated prescale times each way; [band's top, x, y] at the first that differs.
BANDS_SHOW_THE_PICTURE = '''
const bands = Array.from(document.getElementById('sharp').children);
const picture = kotirHooks.picture().data;
const p = bands[0].width / 640;
let top = 0;
for (const band of bands) {
  const shown = band.getContext('2d').getImageData(0, 0, band.width, band.height).data;
  for (let y = 0; y < band.height; y++) {
    for (let x = 0; x < band.width; x++) {
      const i = (y * band.width + x) * 4;
      const j = ((top + Math.floor(y / p)) * 640 + Math.floor(x / p)) * 4;
      for (let c = 0; c < 3; c++) if (shown[i + c] !== picture[j + c]) return [top, x, y];
    }
  }
  top += band.height / p;
}
return top;
'''


def overlaps(a, b):
    return a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5


class Layout(web_browser.PageTest, unittest.TestCase):
    def open_unkept(self, query):
        """The page with nothing kept from the tests before (the keys' switch among it), and
        the help of the first visit seen."""
        self.driver.get(self.site + 'manifest.webmanifest')
        self.driver.execute_script("localStorage.clear(); "
                                   "localStorage.setItem('kotir-help-seen', '1')")
        self.open_game(query)

    def check(self, what):
        b = self.driver.execute_script(BOXES)
        vw, vh = b['viewport']
        pic = b['picture']
        for box in [pic] + b['others'] + b['keys']:
            self.assertTrue(box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= vw + 0.5 and
                            box[3] <= vh + 0.5, '%s: %s is cut off' % (what, box))
        for box in b['others']:
            self.assertFalse(overlaps(pic, box), '%s: the picture lies under %s' % (what, box))
        for key in b['keys']:
            self.assertGreaterEqual(min(key[2] - key[0], key[3] - key[1]), 44 - 0.5,
                                    '%s: a key too small for a thumb' % what)
        # The space the others leave the picture: the rows above and below it, the columns
        # beside it.
        above = max([o[3] for o in b['others'] if o[3] <= pic[1] + 0.5 and
                     o[0] < pic[2] and o[2] > pic[0]], default=0)
        below = min([o[1] for o in b['others'] if o[1] >= pic[3] - 0.5 and
                     o[0] < pic[2] and o[2] > pic[0]], default=vh)
        left = max([o[2] for o in b['others'] if o[2] <= pic[0] + 0.5 and
                    o[1] < pic[3] and o[3] > pic[1]], default=0)
        right = min([o[0] for o in b['others'] if o[0] >= pic[2] - 0.5 and
                     o[1] < pic[3] and o[3] > pic[1]], default=vw)
        space = min((right - left) / 640, (below - above) / 480)
        width = pic[2] - pic[0]
        self.assertGreaterEqual(width, 0.9 * 640 * space,
                                '%s: the picture is %.0f px wide in room for %.0f' % (
                                    what, width, 640 * space))
        self.assertAlmostEqual((pic[3] - pic[1]) * 4, width * 3, delta=4)
        # Sharp: a whole multiple of device pixels, or a whole prescale smoothed down to it.
        dpr, device = b['dpr'], width * b['dpr']
        whole = math.floor(space * dpr + 1e-6)
        if whole >= 1 and whole >= 0.9 * space * dpr:
            self.assertEqual(round(device), 640 * whole, what + ': not the whole multiple')
            self.assertEqual(b['sharpSize'], [640, 480], what)
        else:
            self.assertEqual(b['sharpSize'], [640 * math.ceil(device / 640 - 1e-6),
                                              480 * math.ceil(device / 640 - 1e-6)], what)
        self.assertEqual(self.driver.execute_script(BANDS_SHOW_THE_PICTURE), 480, what)

    def test_nothing_is_cut_off_and_the_picture_fills_its_space(self):
        d = self.driver
        for width, height, dpr, touch in SIZES:
            what = '%dx%d' % (width, height)
            with self.subTest(what):
                web_browser.emulate_screen(d, width, height, dpr, touch)
                self.open_game('?time=12:00:00.00&mute=1')
                d.execute_script("document.getElementById('help').hidden = true")
                # The keys under the thumb on touch screens, else only when asked for.
                self.assertEqual(self.dataset('keypad'), 'on' if touch else 'off', what)
                self.check(what + ' at the start')
                # Running, with the bar's download button.
                d.execute_script('''dispatchEvent(new KeyboardEvent('keydown',
                                    {code: 'Space', key: ' '}))''')
                self.wait_for_title()
                self.check(what + ' in the game')
                if not touch:
                    d.find_element('id', 'keypad-toggle').click()
                    web_browser.wait_for(lambda: self.dataset('keypad') == 'on', 'the keys')
                    self.check(what + ' with the keys')
                    d.find_element('id', 'keypad-toggle').click()

    def test_on_a_phone_the_results_fit_and_the_panels_lie_above_the_keys(self):
        d = self.driver
        web_browser.emulate_screen(d, 390, 844, 3, True)
        self.open_unkept('?time=12:00:00.00&mute=1')
        self.assertEqual(self.dataset('keypad'), 'on')
        # Results as wide as a game gives them: a long debt, a large profit, every day.
        d.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const result = (balance, profit) => ({ hour: 23, minute: 59, second: 59,
              hundredths: 99, days: 499, balance, profit, game: '' });
            Promise.all([kotirHooks.keepResult(result(-12345678.9, 0)),
                         kotirHooks.keepResult(result(98765432.1, 98760432.1))]).then(done);''')
        web_browser.tap(d, d.find_element('id', 'share'))
        web_browser.tap(d, d.find_element('id', 'results'))
        web_browser.wait_for(lambda: d.execute_script(
            "return document.querySelectorAll('#results-table tbody tr').length") >= 2,
            'the results shown')
        b = d.execute_script('''
            const box = (e) => { const r = e.getBoundingClientRect();
                                 return [r.left, r.top, r.right, r.bottom]; };
            const panel = document.getElementById('results-panel');
            return { viewport: [innerWidth, innerHeight],
                     table: box(document.getElementById('results-table')), panel: box(panel),
                     inner: panel.clientWidth, scroll: panel.scrollWidth,
                     notice: box(document.getElementById('notice')),
                     keys: Array.from(document.querySelectorAll('#keypad .keys')).map(box) };
        ''')
        self.assertLessEqual(b['scroll'], b['inner'], 'the table is wider than its panel')
        self.assertLessEqual(b['table'][2], b['panel'][2] + 0.5)
        self.assertLessEqual(b['panel'][2], b['viewport'][0] + 0.5)
        self.assertGreaterEqual(b['panel'][0], -0.5)
        self.assertEqual(len(b['keys']), 2)
        for shown in ['panel', 'notice']:
            for keys in b['keys']:
                self.assertLessEqual(b[shown][3], keys[1] + 0.5,
                                     '%s lies under the keys: %s, %s' % (shown, b[shown], keys))

    def test_on_a_phone_the_keys_hints_are_whole(self):
        d = self.driver
        cases = [(w, h, q) for w, h in [(390, 844), (844, 390)]
                 for q in ['?lang=ru&mute=1', '?lang=en&mute=1', '?mute=1']]
        for width, height, query in cases:
            with self.subTest('%dx%d%s' % (width, height, query)):
                web_browser.emulate_screen(d, width, height, 3, True)
                self.open_unkept(query)
                self.assertEqual(self.dataset('keypad'), 'on')
                # All that a key shows inside the key's border.
                cut = d.execute_script('''
                    const cut = [];
                    for (const key of document.querySelectorAll('#keypad [data-code]')) {
                      const b = key.getBoundingClientRect();
                      const k = { left: b.left + key.clientLeft, top: b.top + key.clientTop };
                      k.right = k.left + key.clientWidth;
                      k.bottom = k.top + key.clientHeight;
                      for (const shown of key.children) {
                        const r = shown.getBoundingClientRect();
                        if (shown.scrollWidth > shown.clientWidth || r.left < k.left - 0.5 ||
                            r.right > k.right + 0.5 || r.top < k.top - 0.5 ||
                            r.bottom > k.bottom + 0.5) {
                          cut.push(key.dataset.code + ': ' + shown.textContent);
                        }
                      }
                    }
                    return cut;''')
                self.assertEqual(cut, [])

    def test_the_help_hides_what_is_under_it_and_leaves_the_bar_free(self):
        d = self.driver
        for width, height, dpr, touch in [(1366, 768, 1, False), (390, 844, 3, True)]:
            what = '%dx%d' % (width, height)
            with self.subTest(what):
                web_browser.emulate_screen(d, width, height, dpr, touch)
                self.open_unkept('?mute=1')
                d.find_element('id', 'help-open').click()
                b = d.execute_script('''
                    const box = (e) => { const r = e.getBoundingClientRect();
                                         return [r.left, r.top, r.right, r.bottom]; };
                    const help = document.getElementById('help');
                    return { viewport: [innerWidth, innerHeight], help: box(help),
                             backdrop: getComputedStyle(help).backgroundColor,
                             close: box(document.getElementById('help-close')),
                             bar: box(document.getElementById('bar')),
                             buttons: Array.from(document.querySelectorAll('#bar button'))
                               .filter((e) => e.getClientRects().length).map(box) };''')
                self.assertEqual(b['backdrop'], 'rgb(0, 0, 0)', what + ': the backdrop')
                self.assertEqual([round(v) for v in b['help']],
                                 [0, round(b['bar'][3]), width, height], what)
                for button in b['buttons']:
                    self.assertFalse(overlaps(b['close'], button),
                                     '%s: the help\'s button over the bar\'s %s' % (what, button))
                    self.assertFalse(overlaps(b['help'], button), what)
                # The bar's button closes it again.
                d.find_element('id', 'help-open').click()
                self.assertIsNone(self.dataset('help'))


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, replay=False))
