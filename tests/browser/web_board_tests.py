#!/usr/bin/env python3
"""The page served by the days' board itself (kotir-board --site): a daily game played by keys
is sent under a name, placed, and found on the day's table in the Results panel with the days,
cash and profit the page's own results have for it; the board's page of the day links to the
game, whose replay names its date.

Usage: web_board_tests.py --site DIR --replay KOTIR_REPLAY --board KOTIR_BOARD
                          [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import argparse
import datetime
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

import web_browser
# As a module, so that its test cases are not this file's to run.
import web_daily_tests

BOARD = None

RESULT_ROWS = '''
return Array.from(document.querySelectorAll('#results-table tbody tr'))
    .map((tr) => Array.from(tr.cells).map((td) => td.textContent));'''


class RealBoard(web_browser.PageTest, unittest.TestCase):
    def setUp(self):
        work = tempfile.mkdtemp(prefix='board-', dir=self.args.work)
        site = web_browser.copy_site(self.args, 'board-site')
        self.errors = open(os.path.join(work, 'board-err.txt'), 'w', encoding='utf-8')
        self.addCleanup(self.errors.close)
        # The board's days open and close by the date the page plays.
        self.process = subprocess.Popen(
            [BOARD, '--port', '0', '--data', os.path.join(work, 'data'), '--site', site,
             '--today', datetime.date.today().isoformat()],
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        self.addCleanup(self.stop)
        line = self.process.stdout.readline()
        self.assertIn('serving on', line, 'the board did not start')
        self.url = 'http://127.0.0.1:%d/' % int(line.rsplit(':', 1)[1])

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()

    def tearDown(self):
        self.driver.get('about:blank')

    play_daily = web_daily_tests.DailyGame.play_daily
    end_game = web_daily_tests.DailyGame.end_game

    def test_a_daily_game_played_by_keys_is_sent_and_found_on_the_days_table(self):
        self.play_daily(self.url + '?mute=1&lang=ru')
        self.end_game()
        date = self.dataset('daily')
        name = 'Кот & <i>Ко</i>'
        field = web_browser.wait_for(lambda: self.driver.find_elements('id', 'board-name'),
                                     'the name field: the page found no board')[0]
        field.send_keys(name)
        self.driver.find_element('id', 'board-send').click()
        web_browser.wait_for(lambda: self.dataset('boardAnswer'), 'the board\'s answer')
        self.assertEqual(self.driver.find_element('id', 'board-answer').text,
                         'Принято: место 1 в таблице дня %s.' % date)
        self.driver.find_element('id', 'results').click()
        rows = web_browser.wait_for(lambda: self.driver.execute_script(web_daily_tests.DAY_ROWS),
                                    'the day\'s table')
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(rows[0][:2], ['1', name])
        self.assertEqual(self.driver.find_elements('css selector', '#day-board-table i'), [])
        # The board's own replay of the game reached the results the page's game did.
        mine = [r for r in web_browser.wait_for(lambda: self.driver.execute_script(RESULT_ROWS),
                                                'the results table')
                if r[1].endswith(' · ' + date)]
        self.assertEqual(len(mine), 1, mine)
        self.assertEqual(rows[0][2:], mine[0][2:5])
        # The board's page of the day links to the game, and its replay names the date.
        with urllib.request.urlopen(self.url + 'days/' + date, timeout=30) as response:
            html = response.read().decode()
        self.assertNotIn('<i>', html)
        link = html.split('href="/?play=', 1)[1].split('"', 1)[0]
        self.open(self.url + '?mute=1&lang=ru&play=' + link)
        self.start()
        self.assertEqual(self.dataset('daily'), date)


if __name__ == '__main__':
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument('--board', required=True)
    ours, rest = parser.parse_known_args()
    BOARD = os.path.abspath(ours.board)
    sys.argv = [sys.argv[0]] + rest
    sys.exit(web_browser.run_tests(__doc__.split('\n')[0]))
