#!/usr/bin/env python3
"""The results of the games played in the page, where the browser's storage is not kind: a full
localStorage does not lose a game's result, tabs that keep results at the same moment lose none
of them, and a result the browser refuses to keep is said to the player in words.

Usage: web_results_store_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import sys
import unittest

from selenium.webdriver.common.keys import Keys

import web_browser

# Fills localStorage to the brim with values of halving lengths; returns the characters held.
FILL_STORAGE = '''
let length = 1 << 22, held = 0, n = 0;
while (length >= 1) {
  try {
    localStorage.setItem('fill' + n, 'x'.repeat(length));
    held += length + String(n).length + 4;
    n++;
  } catch (e) {
    length >>= 1;
  }
}
return held;'''

ROWS = '''
return Array.from(document.querySelectorAll('#results-table tbody tr'))
    .map((tr) => Array.from(tr.cells).map((td) => td.textContent));'''

# Each tab keeps `rounds` results, every tab's k-th at the same instant `at` + k * 20 ms of the
# wall clock; the profit names the tab and the round.
KEEP_AT = '''
const [tab, rounds, at] = arguments;
for (let k = 0; k < rounds; k++) {
  setTimeout(() => kotirHooks.keepResult({hour: 12, minute: 0, second: 0, hundredths: 0,
      days: 1, balance: 5000 + tab * 100 + k, profit: tab * 100 + k}),
      at + 20 * k - Date.now());
}'''


class ResultsStore(web_browser.PageTest, unittest.TestCase):
    def setUp(self):
        # A site of its own on a port of its own: an origin, and so a storage, of its own.
        self.url = self.serve_copy('results')

    def tearDown(self):
        for handle in self.driver.window_handles[1:]:
            self.driver.switch_to.window(handle)
            self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])
        self.driver.get('about:blank')

    def play_a_game(self):
        self.open(self.url + '?time=12:00:00.00&mute=1')
        self.to_trading_screen()
        self.keys(Keys.F10)
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the game'), '0')

    def results_rows(self):
        """The rows of the Results panel, opened anew."""
        self.driver.execute_script('document.getElementById("results-table").textContent = ""')
        self.driver.find_element('id', 'results').click()
        return web_browser.wait_for(lambda: self.driver.execute_script(ROWS),
                                    'the results table')

    def test_a_full_local_storage_loses_no_result(self):
        self.open(self.url)
        held = self.driver.execute_script(FILL_STORAGE)
        self.assertGreater(held, 5000000)
        self.play_a_game()
        rows = self.results_rows()
        self.assertEqual([row[1] for row in rows if len(row) == 5], ['12:00:00.00'], rows)
        # And it is still there in the next visit.
        self.open(self.url)
        self.assertEqual(len(self.results_rows()), 1)

    def test_results_kept_in_several_tabs_at_the_same_moment_are_all_kept(self):
        tabs, rounds = 6, 5
        self.open(self.url)
        for _ in range(tabs - 1):
            self.driver.switch_to.new_window('tab')
            self.open(self.url)
        at = self.driver.execute_script('return Date.now()') + 1500
        for tab, handle in enumerate(self.driver.window_handles):
            self.driver.switch_to.window(handle)
            self.driver.execute_script(KEEP_AT, tab, rounds, at)
        want = sorted('%d.00' % (tab * 100 + k) for tab in range(tabs) for k in range(rounds))
        profits = []

        def all_kept():
            profits[:] = [row[4] for row in self.results_rows() if len(row) == 5]
            return len(profits) >= len(want)
        try:
            web_browser.wait_for(all_kept, 'the results of every tab', 10)
        except AssertionError:
            pass
        self.assertEqual(sorted(profits), want,
                         '%d of %d results kept' % (len(profits), len(want)))

    def test_a_result_the_browser_refuses_to_keep_is_said_in_words(self):
        self.open(self.url)
        origin = self.url.rstrip('/')
        self.driver.execute_cdp_cmd('Storage.overrideQuotaForOrigin',
                                    {'origin': origin, 'quotaSize': 1})
        self.addCleanup(self.driver.execute_cdp_cmd, 'Storage.overrideQuotaForOrigin',
                        {'origin': origin})
        self.driver.execute_script(FILL_STORAGE)
        self.play_a_game()
        self.assertEqual(web_browser.wait_for(lambda: self.dataset('notice'), 'a notice'),
                         'notKept')
        lines = self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#notice p'))
                .map((p) => p.lang + ':' + p.textContent);''')
        self.assertEqual([line.split(':')[0] for line in lines], ['ru', 'en'])
        self.assertTrue(all(len(line) > 10 for line in lines), lines)
        self.driver.find_element('id', 'results').click()
        unkept = self.driver.find_element('id', 'results-unkept')
        self.assertTrue(unkept.is_displayed())
        self.assertEqual(unkept.text.split('\n'), [line.split(':', 1)[1] for line in lines])


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__.splitlines()[0]))
