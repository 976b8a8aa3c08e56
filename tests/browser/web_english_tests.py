#!/usr/bin/env python3
"""The game in English in headless Chromium: ?lang=en and the start overlay's choice, kept in
the browser, and the English screens (title, day 1 with its ticker, the edit field, the refused
oversell, the chart after its page turn, the results with cash and with a bankruptcy) compared
pixel for pixel with the replay harness's at --lang en.

Usage: web_english_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import wait_for


class EnglishPage(web_browser.PageTest, unittest.TestCase):
    # The harness in English, with the English title beside the original's.
    pictures = ('Kotir.PCX', 'Kotir-en.PCX')
    language = 'en'

    def setUp(self):
        # Each test starts as a first visit: no language kept yet.
        self.driver.get(self.site)
        self.driver.execute_script('localStorage.clear()')

    def open_game(self, query):
        super().open_game(query)
        self.close_first_help()

    def pressed(self):
        return self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#languages [data-lang]'))
                .filter((b) => b.getAttribute('aria-pressed') === 'true')
                .map((b) => b.dataset.lang);''')

    def test_the_title_and_day_one_at_lang_en_are_the_harness_s(self):
        self.open_game('?time=12:00:00.00&lang=en')
        self.assertEqual(self.pressed(), ['en'])
        self.assertEqual(self.driver.execute_script('return document.documentElement.lang'), 'en')
        self.start(Keys.ENTER)
        # Day 1 with the ticker's English line.
        self.assert_title_then_day_one()

    def test_the_edit_field_the_oversell_and_the_chart_s_page_turn(self):
        self.open_game('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '0')
        self.assert_canvas_becomes(self.harness_shot('Enter Esc 10 shot:s'), 'the field mid-edit')
        self.keys(Keys.ENTER, Keys.F2, Keys.ARROW_DOWN, Keys.ESCAPE, '9', '9', Keys.ENTER, Keys.F2)
        # The warning holds the bar, unmasked, until the ticker's next step.
        self.assert_canvas_becomes(
            self.harness_shot('Enter Esc 10 Enter F2 Down Esc 99 Enter F2 shot:s'),
            'the refused oversell', masked=False)
        self.keys(Keys.ESCAPE, Keys.ENTER)
        # One day at a time: fifty at once would overflow the keyboard's buffer.
        for day in range(50):
            read = int(self.dataset('keys') or 0)
            self.keys(Keys.F2)
            wait_for(lambda: int(self.dataset('keys') or 0) > read,
                     'the close of day %d' % (day + 2))
        self.assert_canvas_becomes(
            self.harness_shot('Enter Esc 10 Enter F2 Down Esc 99 Enter F2 Esc Enter F2*50 shot:s'),
            'day 52, the chart on its second page')

    def test_the_results_with_cash_and_with_a_bankruptcy(self):
        self.open_game('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '2', Keys.ENTER, Keys.F2, Keys.F10)
        self.assert_canvas_becomes(self.harness_shot('Enter Esc 12 Enter F2 F10 shot:s'),
                                   'the results with cash', masked=False)
        self.open_game('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '3', '0', '0', Keys.ENTER, Keys.F2)
        self.assert_canvas_becomes(self.harness_shot('Enter Esc 300 Enter F2 shot:s'),
                                   'the results of a bankruptcy', masked=False)

    def test_the_overlay_s_choice_is_kept_and_the_address_wins_over_it(self):
        # The first visit: Russian, the original's.
        self.open_game('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['ru'])
        button = self.driver.find_element('css selector', '#languages [data-lang="en"]')
        ActionChains(self.driver).click(button).perform()
        self.wait_for_title()
        self.assert_canvas_becomes(self.harness_shot('shot:s'), 'the English title', masked=False)
        # The next visit starts in English with any key.
        self.open_game('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['en'])
        self.start()
        self.assert_canvas_becomes(self.harness_shot('shot:s'), 'the English title again',
                                   masked=False)
        # ?lang=ru is a choice too, and kept; the Russian button starts the original.
        self.open_game('?time=12:00:00.00&lang=ru')
        self.assertEqual(self.pressed(), ['ru'])
        self.open_game('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['ru'])
        button = self.driver.find_element('css selector', '#languages [data-lang="ru"]')
        ActionChains(self.driver).click(button).perform()
        self.wait_for_title()
        self.assert_canvas_becomes(self.harness_shot('shot:s', language='ru'), 'the original title',
                                   masked=False)

    def test_a_game_in_english_records_its_language_and_replays_in_it(self):
        self.open_game('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '2', Keys.ENTER, Keys.F2, Keys.F10)
        text = wait_for(self.recording, 'the recording')
        self.assertEqual(text.split('\n')[2][:11], '--lang en ~')
        self.keys(Keys.SPACE)
        self.wait_for_exit()
        text = self.recording()
        site = self.serve_copy('played', {'game.rec': text})
        # The kept choice is Russian, but a recording replays in its own language.
        self.driver.get(site)
        self.driver.execute_script('localStorage.setItem("kotir-language", "ru")')
        self.open(site + '?play=game.rec')
        self.keys(Keys.SPACE)
        self.assert_canvas_becomes(self.harness_shot('Enter Esc 12 Enter F2 F10 shot:s'),
                                   'the replay\'s English results', masked=False)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__))
