#!/usr/bin/env python3
"""Today's market in the page: the start overlay's button plays the market of the page's local
date, the harness's for that date to the pixel (a leap day, a year's last day and the next
year's first, the browser's calendar set to each); the title names the date; at the game's
end the share line comes with the Share link of the recording; and the board's client, with a
stand-in that speaks the board's interface: a game sent, its place and the refusals said in
the player's language, the day's table with names as text. A static site shows no board.

Usage: web_daily_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import datetime
import os
import re
import sys
import unittest
import zlib

from selenium.webdriver.common.keys import Keys

import board_stand_in
import web_browser

# The browser's calendar at noon of a date, its clock running on from there.
FAKE_DATE = '''(() => {
  const Real = Date, started = Real.now(), fixed = new Real(%d, %d, %d, 12, 0, 0).getTime();
  const now = () => fixed + Real.now() - started;
  class Fake extends Real {
    constructor(...a) { if (a.length) super(...a); else super(now()); }
    static now() { return now(); }
  }
  window.Date = Fake;
})();'''

SHARE_STUB = '''
window.kotirShared = null;
navigator.share = (data) => { window.kotirShared = data; return Promise.resolve(); };'''

CLIPBOARD_STUB = '''
window.kotirCopied = null;
Object.defineProperty(navigator, 'share', { value: undefined, configurable: true });
navigator.clipboard.writeText = (text) => { window.kotirCopied = text; return Promise.resolve(); };'''

DAY_ROWS = '''
return Array.from(document.querySelectorAll('#day-board-table tbody tr'))
    .map((tr) => Array.from(tr.cells).map((td) => td.textContent));'''

# Keys of a short daily game past the title: an order, two days closed, the end.
GAME_KEYS = [[Keys.ESCAPE, '7', Keys.ENTER], [Keys.F2], [Keys.F2], [Keys.F10]]


def share_text_pattern(date):
    return re.compile(r'^КОТИРОВАЛЬЩИК · %s · [0-9]+ (день|дня|дней) · '
                      r'(прибыль|убыток|долг|банкротство, долг) [0-9 ]+ \$ \([-+][0-9]+,[0-9] %%\)$'
                      % re.escape(date))


class DailyGame(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')
        if getattr(self, '_fake', None):
            self.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                        {'identifier': self._fake})
            self._fake = None

    def fake_date(self, date):
        self._fake = self.driver.execute_cdp_cmd(
            'Page.addScriptToEvaluateOnNewDocument',
            {'source': FAKE_DATE % (date.year, date.month - 1, date.day)})['identifier']

    def play_daily(self, url):
        """Today's market started from the overlay and played to its results screen; the
        recording as it stands there."""
        self.open(url)
        self.close_first_help()
        self.driver.find_element('id', 'daily-start').click()
        self.wait_for_title()
        self.keys(Keys.ENTER)
        web_browser.wait_for(lambda: self.polls() > 0, 'the trading screen')
        for group in GAME_KEYS:
            polls = self.polls()
            self.keys(*group)
            if group != [Keys.F10]:
                web_browser.wait_for(lambda: self.polls() > polls + 20000, 'the keys read')
        return web_browser.wait_for(
            lambda: (lambda r: r if r and '\nF10 ~' in r else None)(self.recording()),
            'F10 in the recording')

    def harness_daily_shot(self, recording, date):
        """The harness's screen for the recording's keys, polls and all, with the market of
        `date` by its own rule (no time of the page's in the script)."""
        work = self.harness_work()
        body = [line.rsplit(' ~', 1)[0] for line in recording.split('\n')[1:]
                if line and not line.startswith(('--time ', '--daily '))]
        with open(os.path.join(work, 'keys.txt'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(body + ['shot:s']) + '\n')
        self.harness('--daily', date, '--script', 'keys.txt', '--shots', work, code=3)
        return web_browser.read_png_rgb(os.path.join(work, 's.png'))

    def end_game(self):
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the daily game'), '0')
        return web_browser.wait_for(
            lambda: self.driver.execute_script(
                'const p = document.getElementById("share-text"); return p && p.textContent'),
            'the share line')

    def test_todays_market_is_the_harness_market_of_the_date(self):
        for day in (datetime.date(2024, 2, 29), datetime.date(2026, 12, 31),
                    datetime.date(2027, 1, 1)):
            date = day.isoformat()
            with self.subTest(date=date):
                self.fake_date(day)
                recording = self.play_daily(self.site + '?mute=1&lang=ru')
                self.assertEqual(self.dataset('daily'), date)
                self.assertEqual(self.driver.title, 'КОТИРОВАЛЬЩИК — рынок дня ' + date)
                self.assertIn('\n--daily %s ~' % date, recording)
                self.assert_canvas_becomes(self.harness_daily_shot(recording, date),
                                           'the results of the market of ' + date)
                share = self.end_game()
                self.assertRegex(share, share_text_pattern(date))
                # A static site has no board: nothing to send, no day's table.
                self.assertEqual(self.driver.find_elements('id', 'board-submit'), [])
                self.driver.find_element('id', 'results').click()
                web_browser.wait_for(lambda: ' · ' + date in self.driver.execute_script(
                    'return Array.from(document.querySelectorAll("#results-table tbody tr"))'
                    '.map((tr) => tr.cells[1].textContent).join()'),
                    'the market of %s in the results table' % date)
                self.assertEqual(self.driver.find_elements('id', 'day-board'), [])
                self.tearDown()

    def test_the_share_button_hands_over_the_line_and_the_recordings_link(self):
        self.play_daily(self.site + '?mute=1&lang=en')
        share = self.end_game()
        self.assertRegex(share, r'^КОТИРОВАЛЬЩИК · [0-9-]{10} · [0-9]+ days? · ')
        self.driver.execute_script(SHARE_STUB)
        self.driver.find_element('id', 'share-result').click()
        shared = web_browser.wait_for(lambda: self.driver.execute_script(
            'return window.kotirShared'), 'navigator.share called')
        self.assertEqual(shared['text'], share)
        packed = shared['url'].split('#rec=', 1)[1]
        unpacked = zlib.decompress(base64.urlsafe_b64decode(packed + '=' * (-len(packed) % 4)),
                                   -15).decode()
        self.assertEqual(unpacked, self.recording())
        self.assertIn('\nend ', unpacked)
        # Without the browser's sharing, the line and the link go to the clipboard.
        self.driver.execute_script(CLIPBOARD_STUB)
        self.driver.find_element('id', 'share-result').click()
        copied = web_browser.wait_for(lambda: self.driver.execute_script(
            'return window.kotirCopied'), 'the clipboard written')
        self.assertEqual(copied, share + '\n' + shared['url'])
        web_browser.wait_for(lambda: self.dataset('notice') == 'shareCopied',
                             'the page saying the line is copied')


class DailyBoard(web_browser.PageTest, unittest.TestCase):
    def setUp(self):
        folder = web_browser.copy_site(self.args, 'board')
        self.server = board_stand_in.BoardSite(folder, self.args.replay)
        self.addCleanup(self.server.close)

    def tearDown(self):
        self.driver.get('about:blank')

    play_daily = DailyGame.play_daily
    end_game = DailyGame.end_game

    def send(self):
        before = self.dataset('boardAnswer')
        self.driver.find_element('id', 'board-send').click()
        web_browser.wait_for(lambda: self.dataset('boardAnswer') not in (None, before),
                             'the board\'s answer')
        return self.driver.find_element('id', 'board-answer').text

    def test_a_daily_game_sent_is_placed_and_shown_on_the_days_table(self):
        self.play_daily(self.server.url + '?mute=1&lang=ru')
        self.end_game()
        date = self.dataset('daily')
        name = 'Кот <b>1</b>'
        field = web_browser.wait_for(lambda: self.driver.find_elements('id', 'board-name'),
                                     'the name field')[0]
        field.send_keys(name)
        self.assertEqual(self.send(), 'Принято: место 1 в таблице дня %s.' % date)
        [kept] = self.server.board.games
        self.assertEqual(kept['name'], name)
        self.assertEqual(kept['text'], self.recording())
        # The same game again is a copy, said in the player's language.
        self.assertEqual(self.send(), 'Эта партия уже есть в таблице.')
        self.driver.find_element('id', 'results').click()
        rows = web_browser.wait_for(lambda: self.driver.execute_script(DAY_ROWS),
                                    'the day\'s table')
        self.assertEqual(rows, [['1', name, str(kept['days']), '%.2f' % kept['balance'],
                                 '%.2f' % kept['profit']]])
        self.assertEqual(self.driver.find_elements('css selector', '#day-board-table b'), [])
        self.assertEqual(self.driver.execute_script(
            'return localStorage.getItem("kotir-board-name")'), name)
        # The board's link to the game replays it, and the page names its date.
        self.open(self.server.url + '?mute=1&lang=ru&play=/api/games/%s.rec' % kept['id'])
        self.assertFalse(self.driver.find_element('id', 'daily-start').is_displayed())
        self.start()
        self.assertEqual(self.dataset('daily'), date)
        # And what the replay is doing after it.
        web_browser.wait_for(lambda: self.driver.title.startswith(
            'КОТИРОВАЛЬЩИК — рынок дня %s · ' % date), 'the title of the replay of ' + date)

    def test_a_closed_day_and_a_bad_name_are_refused_in_the_players_language(self):
        self.play_daily(self.server.url + '?mute=1&lang=en')
        self.end_game()
        date = datetime.date.fromisoformat(self.dataset('daily'))
        field = web_browser.wait_for(lambda: self.driver.find_elements('id', 'board-name'),
                                     'the name field')[0]
        field.send_keys('   ')
        self.assertEqual(self.send(), 'A name is 1 to 24 printable characters.')
        self.assertEqual(self.server.board.games, [])
        field.clear()
        field.send_keys('late player')
        self.server.board.today = date + datetime.timedelta(days=3)
        self.assertEqual(self.send(), 'This day is closed: its board takes no more games.')
        self.server.board.today = date - datetime.timedelta(days=2)
        self.assertEqual(self.send(), 'This day is not open yet.')
        self.assertEqual(self.server.board.games, [])


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__.split('\n')[0]))
