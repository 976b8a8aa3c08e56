#!/usr/bin/env python3
"""The player's games and results out of the browser and back: an export, the browser's storage
cleared, and the import give back the same kept games and results, an import of what is there
already adds nothing, a finished game's recording replays from its results' row, and a file of
games that is damaged, cut short, empty or of another kind is refused with its reason and
brings in nothing.

Usage: web_export_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import json
import os
import sys
import time
import unittest

from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import CATCH_DOWNLOADS, READ_GAMES, wait_for
from web_recording_file import checked_lines, program_version, recording_text

VERSION = None

ROWS = '''
return Array.from(document.querySelectorAll('#results-table tbody tr'))
    .map((tr) => Array.from(tr.cells).map((td) => td.textContent));'''


class ExportImport(web_browser.PageTest, unittest.TestCase):
    def setUp(self):
        # A site of its own on a port of its own: an origin, and so a storage, of its own.
        self.url = self.serve_copy('export')
        self.origin = self.url.rstrip('/')

    def tearDown(self):
        self.driver.get('about:blank')

    def open_page(self, query='?mute=1'):
        self.open(self.url + query)
        self.driver.execute_script("document.getElementById('help').hidden = true")

    def play(self, keys):
        for key in keys:
            self.keys(key)
            time.sleep(0.2)

    def kept_in_full(self):
        wait_for(lambda: web_browser.kept_keys(self.driver), 'the game kept with its last key',
                 10)

    def games(self):
        return sorted(self.driver.execute_async_script(READ_GAMES), key=lambda g: g['id'])

    def rows(self):
        """The rows of the Results panel, opened anew."""
        self.driver.execute_script('document.getElementById("results-table").textContent = ""')
        self.driver.find_element('id', 'results').click()
        return wait_for(lambda: self.driver.execute_script(ROWS), 'the results table')

    def import_file(self, name, text):
        path = os.path.join(self.args.work, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        self.driver.execute_script('delete document.documentElement.dataset.notice')
        self.driver.find_element('id', 'import-file').send_keys(path)
        return wait_for(lambda: self.dataset('notice'), 'what the import says')

    def notice_lines(self):
        return self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#notice p'))
                .map((p) => [p.lang, p.textContent]);''')

    def test_an_export_cleared_and_imported_gives_back_the_same_games_and_results(self):
        self.open_page('?time=12:00:00.00&mute=1')
        self.start()
        self.play([Keys.ENTER, Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.F10])
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the first game'), '0')
        finished = self.driver.execute_script('return kotirHooks.recording()')
        # A second game, cut off by a new load of the page.
        self.open_page('?time=01:02:03.04&mute=1')
        self.start()
        self.play([Keys.ENTER, Keys.ESCAPE, '7', Keys.ENTER])
        self.kept_in_full()
        self.open_page()
        games, rows = self.games(), self.rows()
        self.assertEqual(sorted(g['state'] for g in games), ['finished', 'playing'])
        self.assertEqual(len(rows), 1)

        self.driver.execute_script(CATCH_DOWNLOADS)
        self.driver.find_element('id', 'export-games').click()
        name, text = wait_for(lambda: self.driver.execute_script(
            'return caughtDownloads[0]'), 'the export')
        self.assertRegex(name, r'^kotir-games-\d{8}-\d{4}\.txt$')
        self.assertEqual([line.split(' ')[0] for line in text.splitlines()],
                         ['kotir-games', 'result', 'game', 'game', 'end'])

        self.driver.execute_cdp_cmd('Storage.clearDataForOrigin',
                                    {'origin': self.origin, 'storageTypes': 'all'})
        self.open_page()
        self.assertEqual(self.dataset('offer'), None)
        self.assertEqual(self.games(), [])
        self.assertEqual(len(self.rows()[0]), 1, 'no result left')

        self.assertEqual(self.import_file('games.txt', text), 'imported')
        self.assertIn('Imported 1 results and 2 games', dict(self.notice_lines())['en'])
        self.assertEqual(self.games(), games)
        self.assertEqual(self.rows(), rows)
        # Again: everything is here already.
        self.assertEqual(self.import_file('games.txt', text), 'imported')
        self.assertIn('Imported 0 results and 0 games', dict(self.notice_lines())['en'])
        self.assertEqual(self.games(), games)
        self.assertEqual(self.rows(), rows)
        # The unfinished game is offered again, and the finished one replays from its row.
        self.open_page()
        cut = [g['id'] for g in games if g['state'] == 'playing']
        self.assertEqual(self.dataset('offer'), cut[0])
        self.rows()

        def watch():
            # The table is drawn again when the database answers.
            try:
                self.driver.find_element('css selector', '#results-table .watch').click()
                return True
            except (NoSuchElementException, StaleElementReferenceException):
                return False
        wait_for(watch, 'the row\'s button to watch its game')
        wait_for(lambda: self.dataset('source') == 'file' and self.dataset('state') == 'ready',
                 'the replay loaded')
        self.keys(Keys.SPACE)
        # Its results screen, as the harness shows it before their key.
        to_results = ''.join(finished.splitlines(True)[:-2])
        self.assert_canvas_becomes(self.harness_picture_after(to_results),
                                   'the finished game replayed', masked=False)

    def test_a_damaged_file_of_games_is_refused_with_its_reason_and_brings_in_nothing(self):
        self.open_page()
        self.driver.execute_async_script('''
            const done = arguments[0];
            kotirHooks.keepResult({hour: 1, minute: 2, second: 3, hundredths: 4, days: 7,
                                   balance: 5100, profit: 100, game: '0000abcd'}).then(done);''')
        rows = self.rows()
        result = json.dumps({'date': '2027-01-02 10:20', 'market': '12:00:00.00', 'days': 3,
                             'balance': 5075, 'profit': 75, 'game': '12345678'})
        game = json.dumps({'id': 'game-20270102-102000-ab12', 'state': 'playing',
                           'started': '2027-01-02 10:20', 'saved': 1798000000000, 'day': 1,
                           'balance': 5000, 'recording': recording_text(VERSION, ['Enter'],
                                                                         end=False)})
        good = checked_lines(['kotir-games 1', 'result ' + result, 'game ' + game, 'end 1 1'])
        cases = [
            ('a changed byte', good.replace('"profit": 75', '"profit": 76'), 'importDamaged',
             'line 2'),
            ('cut short', good[:good.rindex('end ')], 'importCut', 'cut short'),
            ('empty', '', 'importEmpty', 'empty'),
            ('a recording', recording_text(VERSION, ['Enter']), 'importNotOurs', 'not a file'),
            ('a later format', checked_lines(['kotir-games 2', 'end 0 0']), 'importFormat', '(2)'),
        ]
        for what, text, kind, said in cases:
            with self.subTest(what):
                self.assertEqual(self.import_file('damaged.txt', text), kind)
                lines = dict(self.notice_lines())
                self.assertIn(said, lines['en'])
                self.assertRegex(lines['ru'], '[а-яА-Я]')
                self.assertEqual(self.games(), [])
                self.assertEqual(self.rows(), rows)
        self.assertEqual(self.import_file('good.txt', good), 'imported')
        self.assertEqual(len(self.rows()), 2)


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400))
