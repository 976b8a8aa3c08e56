#!/usr/bin/env python3
"""The game in English in headless Chromium: ?lang=en and the start overlay's choice, kept in
the browser, and the English screens (title, day 1 with its ticker, the edit field, the refused
oversell, the chart after its page turn, the results with cash and with a bankruptcy) compared
pixel for pixel with the replay harness's at --lang en.

Usage: web_english_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import argparse
import base64
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser
from web_tests import CANVAS_RGB, first_difference, mask_ticker, read_png_rgb

SKIPPED = 77
WAIT_S = 20
ARGS = None
SITE = None


def harness_shot(keys, language='en'):
    """The harness's screenshot at the end of `keys` (which end in shot:s), at noon."""
    work = tempfile.mkdtemp(prefix='kotir-web-english-')
    try:
        for name in ('Kotir.PCX', 'Kotir-en.PCX'):
            shutil.copy(os.path.join(ARGS.site, name), work)
        result = subprocess.run(
            [ARGS.replay, '--time', '12:00:00.00', '--lang', language, '--keys', keys,
             '--shots', work],
            cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        shot = os.path.join(work, 's.png')
        if not os.path.exists(shot):
            raise AssertionError('the harness made no screenshot for %r: %s' % (
                keys, (result.stdout + result.stderr).decode(errors='replace')))
        return read_png_rgb(shot)
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Browser:
    driver = None


def wait_for(condition, what, timeout=WAIT_S):
    return web_browser.wait_for(condition, what, timeout)


class EnglishPage(unittest.TestCase):
    def setUp(self):
        self.driver = Browser.driver
        # Each test starts as a first visit: no language kept yet.
        self.driver.get(SITE)
        self.driver.execute_script('localStorage.clear()')

    def dataset(self, name):
        return self.driver.execute_script(
            'return document.documentElement.dataset[arguments[0]] || null', name)

    def open(self, query):
        self.driver.get(SITE + query)
        wait_for(lambda: self.dataset('state') == 'ready', 'the page to load')
        # The help shows itself at the first visit, over the overlay's buttons.
        close = self.driver.find_element('id', 'help-close')
        if close.is_displayed():
            close.click()
            wait_for(lambda: not close.is_displayed(), 'the help to close')

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def started(self):
        wait_for(lambda: self.dataset('graphics') == '1', 'the title on the canvas')

    def canvas(self):
        data, polls = self.driver.execute_script(CANVAS_RGB)
        return base64.b64decode(data), int(polls)

    def to_trading_screen(self):
        self.keys(Keys.SPACE)
        self.started()
        self.keys(Keys.ENTER)
        wait_for(lambda: int(self.dataset('polls') or 0) > 0, 'the trading screen')

    def assert_canvas_becomes(self, expected, what, masked=True):
        if masked:
            expected = mask_ticker(expected)
        last = [b'']

        def matches():
            rgb, _ = self.canvas()
            last[0] = mask_ticker(rgb) if masked else rgb
            return last[0] == expected
        try:
            wait_for(matches, what, timeout=10)
        except AssertionError:
            self.fail('%s: %s' % (what, first_difference(last[0], expected)))

    def pressed(self):
        return self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#languages [data-lang]'))
                .filter((b) => b.getAttribute('aria-pressed') === 'true')
                .map((b) => b.dataset.lang);''')

    def test_the_title_and_day_one_at_lang_en_are_the_harness_s(self):
        self.open('?time=12:00:00.00&lang=en')
        self.assertEqual(self.pressed(), ['en'])
        self.assertEqual(self.driver.execute_script('return document.documentElement.lang'), 'en')
        self.keys(Keys.ENTER)
        self.started()
        rgb, polls = self.canvas()
        self.assertEqual(polls, 0)
        title = harness_shot('shot:s')
        self.assertTrue(rgb == title, 'title: ' + first_difference(rgb, title))

        self.keys(Keys.ENTER)
        # Past the ticker's first steps, so that its English line is compared too.
        wait_for(lambda: int(self.dataset('polls') or 0) > 50000, 'the ticker\'s steps')
        rgb, polls = self.canvas()
        day1 = harness_shot('Enter poll:%d shot:s' % (polls - 1))
        self.assertTrue(rgb == day1, 'day 1 after %d polls: %s' % (
            polls, first_difference(rgb, day1)))

    def test_the_edit_field_the_oversell_and_the_chart_s_page_turn(self):
        self.open('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '0')
        self.assert_canvas_becomes(harness_shot('Enter Esc 10 shot:s'), 'the field mid-edit')
        self.keys(Keys.ENTER, Keys.F2, Keys.ARROW_DOWN, Keys.ESCAPE, '9', '9', Keys.ENTER, Keys.F2)
        # The warning holds the bar, unmasked, until the ticker's next step.
        self.assert_canvas_becomes(
            harness_shot('Enter Esc 10 Enter F2 Down Esc 99 Enter F2 shot:s'),
            'the refused oversell', masked=False)
        self.keys(Keys.ESCAPE, Keys.ENTER)
        # One day at a time: fifty at once would overflow the keyboard's buffer.
        for day in range(50):
            read = int(self.dataset('keys') or 0)
            self.keys(Keys.F2)
            wait_for(lambda: int(self.dataset('keys') or 0) > read, 'the close of day %d' % (day + 2))
        self.assert_canvas_becomes(
            harness_shot('Enter Esc 10 Enter F2 Down Esc 99 Enter F2 Esc Enter F2*50 shot:s'),
            'day 52, the chart on its second page')

    def test_the_results_with_cash_and_with_a_bankruptcy(self):
        self.open('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '2', Keys.ENTER, Keys.F2, Keys.F10)
        self.assert_canvas_becomes(harness_shot('Enter Esc 12 Enter F2 F10 shot:s'),
                                   'the results with cash', masked=False)
        self.open('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '3', '0', '0', Keys.ENTER, Keys.F2)
        self.assert_canvas_becomes(harness_shot('Enter Esc 300 Enter F2 shot:s'),
                                   'the results of a bankruptcy', masked=False)

    def test_the_overlay_s_choice_is_kept_and_the_address_wins_over_it(self):
        # The first visit: Russian, the original's.
        self.open('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['ru'])
        button = self.driver.find_element('css selector', '#languages [data-lang="en"]')
        ActionChains(self.driver).click(button).perform()
        self.started()
        self.assert_canvas_becomes(harness_shot('shot:s'), 'the English title', masked=False)
        # The next visit starts in English with any key.
        self.open('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['en'])
        self.keys(Keys.SPACE)
        self.started()
        self.assert_canvas_becomes(harness_shot('shot:s'), 'the English title again',
                                   masked=False)
        # ?lang=ru is a choice too, and kept; the Russian button starts the original.
        self.open('?time=12:00:00.00&lang=ru')
        self.assertEqual(self.pressed(), ['ru'])
        self.open('?time=12:00:00.00')
        self.assertEqual(self.pressed(), ['ru'])
        button = self.driver.find_element('css selector', '#languages [data-lang="ru"]')
        ActionChains(self.driver).click(button).perform()
        self.started()
        self.assert_canvas_becomes(harness_shot('shot:s', language='ru'), 'the original title',
                                   masked=False)

    def test_a_game_in_english_records_its_language_and_replays_in_it(self):
        self.open('?time=12:00:00.00&lang=en')
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '2', Keys.ENTER, Keys.F2, Keys.F10)
        text = wait_for(lambda: self.driver.execute_script('return window.kotirRecording()'),
                        'the recording')
        self.assertEqual(text.split('\n')[2][:11], '--lang en ~')
        self.keys(Keys.SPACE)
        wait_for(lambda: self.dataset('exit') is not None, 'the end of the program')
        text = self.driver.execute_script('return window.kotirRecording()')
        played = tempfile.mkdtemp(prefix='kotir-web-english-site-')
        try:
            site_dir = os.path.join(played, 'site')
            shutil.copytree(ARGS.site, site_dir)
            with open(os.path.join(site_dir, 'game.rec'), 'w', encoding='utf-8') as f:
                f.write(text)
            site = web_browser.Site(site_dir)
            try:
                # The kept choice is Russian, but a recording replays in its own language.
                self.driver.get(site.url)
                self.driver.execute_script('localStorage.setItem("kotir-language", "ru")')
                self.driver.get(site.url + '?play=game.rec')
                wait_for(lambda: self.dataset('state') == 'ready', 'the page to load')
                self.keys(Keys.SPACE)
                self.assert_canvas_becomes(harness_shot('Enter Esc 12 Enter F2 F10 shot:s'),
                                           'the replay\'s English results', masked=False)
            finally:
                site.close()
        finally:
            shutil.rmtree(played, ignore_errors=True)


def main():
    global ARGS, SITE
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--replay', required=True)
    parser.add_argument('--chromium')
    parser.add_argument('--chromedriver')
    ARGS, rest = parser.parse_known_args()
    ARGS.site, ARGS.replay = os.path.abspath(ARGS.site), os.path.abspath(ARGS.replay)
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError('web tests hung')))
    signal.alarm(200)

    work = tempfile.mkdtemp(prefix='kotir-web-english-tests-')
    profile = os.path.join(work, 'profile')
    os.mkdir(profile)
    site = None
    driver = None
    try:
        driver, why = web_browser.start_browser(profile, ARGS.chromium, ARGS.chromedriver)
        if driver is None:
            print('SKIPPED: ' + why)
            return SKIPPED
        Browser.driver = driver
        site = web_browser.Site(ARGS.site)
        SITE = site.url
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        result = program.result
        print('%d passed, %d failed' % (result.testsRun - len(result.failures) - len(result.errors),
                                        len(result.failures) + len(result.errors)))
        return 0 if result.wasSuccessful() else 1
    finally:
        if driver is not None:
            driver.quit()
        if site is not None:
            site.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
