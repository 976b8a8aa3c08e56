#!/usr/bin/env python3
"""Recordings in the page: a game played in it replays from its Share link, from a file opened
with the picker and from a file dropped on the page, each to the harness's very screen; the
results of the games played in it are kept best first; and a recording the page cannot replay
is said in words, in Russian and in English.

Usage: web_recordings_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import json
import os
import sys
import time
import unittest

from selenium.webdriver.common.keys import Keys

import web_browser
from web_recording_file import program_version, recording_text

VERSION = None
GAME_KEYS = [Keys.ENTER, Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.TAB, Keys.ESCAPE, '2',
             Keys.ENTER, Keys.F10]

DROP = '''
const [name, text] = arguments;
const data = new DataTransfer();
data.items.add(new File([text], name, { type: 'text/plain' }));
for (const kind of ['dragover', 'drop']) {
  document.getElementById('sharp').dispatchEvent(
      new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }));
}'''


class Recordings(web_browser.PageTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = web_browser.copy_site(cls.args, 'site')
        cls.server = web_browser.Site(cls.folder)
        cls.url = cls.server.url

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def tearDown(self):
        self.driver.get('about:blank')

    def play_to_the_results(self):
        """A game by keys to its results screen; its recording as the results wait."""
        self.open(self.url + '?time=12:00:00.00&mute=1')
        self.start()
        for key in GAME_KEYS:
            self.keys(key)
            # Each key in its own turn of the game, as a player types them.
            time.sleep(0.2)
        return web_browser.wait_for(lambda: self.driver.execute_script(
            'const r = kotirHooks.recording(); return r && /(^|[\\n ])F10 ~/.test(r) && r'),
            'the recording of F10', 10)

    def test_the_share_link_a_picked_file_and_a_dropped_file_replay_the_harness_s_game(self):
        cut = self.play_to_the_results()
        # The harness's results screen after the same keys.
        results = self.harness_picture_after(cut)
        self.assert_canvas_becomes(results, 'the game played by keys', masked=False)

        self.driver.find_element('id', 'share').click()
        link = web_browser.wait_for(lambda: self.driver.find_element(
            'id', 'share-link').get_attribute('value'), 'the Share link', 10)
        self.assertIn('#rec=', link)
        # The link carries the recording itself: no server holds it.
        self.assertNotIn('?play=', link)
        path = os.path.join(self.args.work, 'game.rec')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(cut)

        def by_link():
            self.open(link)

        def by_picker():
            self.open(self.url)
            self.driver.find_element('id', 'open-file').send_keys(path)

        def by_drop():
            self.open(self.url)
            self.driver.execute_script(DROP, 'game.rec', cut)

        for way, source, load in [('the Share link', 'link', by_link),
                                  ('a file opened with the picker', 'file', by_picker),
                                  ('a file dropped on the page', 'file', by_drop)]:
            with self.subTest(way):
                load()
                web_browser.wait_for(lambda: self.dataset('source') == source and
                                     self.dataset('state') == 'ready', way + ' loaded', 20)
                self.keys(Keys.SPACE)
                self.assert_canvas_becomes(results, way, masked=False)
                self.assertEqual(self.dataset('exit'), None, way)

    def test_the_results_of_games_played_here_are_kept_best_first(self):
        self.open(self.url)
        earlier = [
            {'date': '2001-01-01 10:00', 'market': '10:20:30.40', 'days': 3, 'balance': 5900.0,
             'profit': 900.0},
            {'date': '2001-01-02 10:00', 'market': '01:02:03.04', 'days': 1, 'balance': 5000.0,
             'profit': 0.0},
        ]
        self.driver.execute_script('localStorage.setItem("kotir-results", arguments[0])',
                                   json.dumps(earlier))
        self.play_to_the_results()
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the game'), '0')
        # The harness's figures for the same keys.
        work = self.harness('--time', '12:00:00.00', '--keys',
                            'Enter Esc 3 Enter F2 Tab Esc 2 Enter F10', '--log', 'states.jsonl',
                            code=3)
        with open(os.path.join(work, 'states.jsonl'), encoding='utf-8') as f:
            final = json.loads(f.read().splitlines()[-1])

        # A replay of a game is no new game.
        self.driver.find_element('id', 'share').click()
        link = web_browser.wait_for(lambda: self.driver.find_element(
            'id', 'share-link').get_attribute('value'), 'the Share link', 10)
        self.open(link)
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the replay'), '0')

        self.driver.find_element('id', 'results').click()
        rows = self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#results-table tbody tr'))
                .map((tr) => Array.from(tr.cells).map((td) => td.textContent));''')
        heads = self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#results-table thead tr'))
                .map((tr) => tr.lang + ':' + tr.cells[4].textContent);''')
        self.assertEqual(heads, ['ru:Прибыль', 'en:Profit'])
        played = [rows[2][0], '12:00:00.00', str(final['DaysPlayed']),
                  '%.2f' % final['Balance'], '%.2f' % final['Profit']]
        self.assertEqual(final['Profit'], 0)  # a tie with the second: the earlier game first
        self.assertEqual(rows, [
            ['2001-01-01 10:00', '10:20:30.40', '3', '5900.00', '900.00'],
            ['2001-01-02 10:00', '01:02:03.04', '1', '5000.00', '0.00'],
            played])
        self.assertRegex(rows[2][0], r'^20\d\d-\d\d-\d\d \d\d:\d\d$')

    def test_a_recording_that_cannot_be_replayed_is_said_in_words(self):
        good = recording_text(VERSION, ['Enter', 'F10', 'Space'])
        files = {
            'empty.rec': '',
            'other.rec': recording_text('0.9.9-old', ['Enter']),
            'format.rec': recording_text(VERSION, ['Enter'], fmt=2),
            'damaged.rec': good.replace('F10 ~', 'F9 ~'),
            'garbage.txt': 'garbage\n',
        }
        for name, text in files.items():
            with open(os.path.join(self.folder, name), 'w', encoding='utf-8') as f:
                f.write(text)
        cases = [
            ('?play=missing.rec', 'notFetched', False, 'HTTP 404'),
            ('?play=empty.rec', 'empty', False, ''),
            ('?play=other.rec', 'otherVersion', False, '0.9.9-old'),
            ('?play=format.rec', 'otherVersion', False, 'format 2'),
            # The program itself finds the damage: the page says so in words, and shows the
            # program's own line, in the page's language (Russian before any choice).
            ('?play=damaged.rec', 'damaged', True, 'контрольная сумма не сходится'),
            # Text that is no recording, refused by the name it was asked for by.
            ('?play=garbage.txt', 'notRecording', False, 'garbage.txt'),
            ('#rec=not!base64', 'badLink', False, ''),
            ('#rec=q6qq', 'badLink', False, ''),
        ]
        for query, fault, needs_start, detail in cases:
            with self.subTest(query):
                self.driver.get('about:blank')
                self.open(self.url + query, or_ended=True)
                if needs_start:
                    self.keys(Keys.SPACE)
                self.assertEqual(self.wait_for_fault(query), fault)
                self.assertEqual(self.dataset('state'), 'ended')
                lines, hidden, shown_detail = self.fault_lines()
                self.assertFalse(hidden)
                self.assertRegex(lines.get('ru', ''), '[а-яА-Я]', query)
                self.assertRegex(lines.get('en', ''), '^[ -~]+$', query)
                self.assertIn(detail, lines['en'] + ' ' + shown_detail, query)
                self.assertFalse(self.driver.find_element('id', 'prompt').is_displayed())
                if fault == 'otherVersion':
                    self.assertIn(VERSION, lines['en'])


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400))
