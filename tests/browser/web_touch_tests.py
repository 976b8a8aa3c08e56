#!/usr/bin/env python3
"""A game played on a phone: headless Chromium as a 390 x 844 touch screen, the game played from
the title to its results by taps on the on-screen keys alone (no key event), and compared with
the replay harness: the canvas, the recording's keys, and the states its replay goes through.

Usage: web_touch_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import json
import os
import sys
import unittest

import web_browser
from web_browser import wait_for

# Every key of the on-screen keys, by its KeyboardEvent.code, with the harness's token for it.
TOKENS = dict([('Digit%d' % d, str(d)) for d in range(10)] + [
    ('Period', '.'), ('Space', 'Space'), ('Backspace', 'Backspace'), ('Delete', 'Del'),
    ('Escape', 'Esc'), ('Enter', 'Enter'), ('Tab', 'Tab'), ('ArrowUp', 'Up'),
    ('ArrowDown', 'Down'), ('ArrowLeft', 'Left'), ('ArrowRight', 'Right'), ('Home', 'Home'),
    ('End', 'End'), ('F2', 'F2'), ('F10', 'F10')])
CODES = {token: code for code, token in TOKENS.items()}
# Past the title: buy 20 of the first company and 10.5 of the second, close the day; sell 15 of
# the first, edit a purchase with every key that moves or deletes, buy 7 of the third, close
# the day; end the game.
DAY_1 = 'Enter Esc 2 0 Enter Tab Esc 1 0 . 5 Enter'
DAY_2 = 'F2 Down Esc 1 5 Enter Up Esc 5 Home Del 1 End Backspace Left Right Space 2 Enter'
ENDING = 'Tab Tab Esc 7 Enter F2 F10'
# What a replay's states may differ in: the ticker moves with the polls, which the harness's
# own keys leave out.
TICKER_FIELDS = ('TickerText', 'TickerFrom', 'TickerTo', 'TickerCounter')


class PhoneGame(web_browser.PageTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        web_browser.emulate_screen(cls.driver, 390, 844, scale=3, touch=True)

    def recorded_keys(self):
        text = self.recording() or ''
        # After the two header lines: [poll:N ]TOKEN ~CHECK, one key a line, lines of polls
        # alone between them, then end.
        lines = [line.rsplit(' ~', 1)[0] for line in text.split('\n')[2:] if line]
        return [line.split(' ')[-1] for line in lines
                if not line.startswith('end ') and not line.split(' ')[-1].startswith('poll:')]

    def button(self, code):
        return self.driver.find_element('css selector', '#keypad [data-code="%s"]' % code)

    def tap_keys(self, tokens):
        for token in tokens.split():
            before = len(self.recorded_keys())
            web_browser.tap(self.driver, self.button(CODES[token]))
            # The game has read it: the recording holds each key before the game takes it.
            wait_for(lambda: len(self.recorded_keys()) > before, 'the game to read ' + token)

    def assert_canvas_becomes_after(self, keys, what):
        """The canvas becomes the harness's picture after `keys`, outside the ticker's box."""
        self.assert_canvas_becomes(self.harness_shot(keys + ' shot:s'), what)

    def test_a_game_played_by_taps_is_the_game_the_harness_plays_by_keys(self):
        d = self.driver
        self.open_game()

        # How to play opens by itself at the first visit; closing it starts nothing.
        help_panel = d.find_element('id', 'help')
        self.assertTrue(help_panel.is_displayed())
        self.assertIn('«продажи»', help_panel.text)
        self.assertIn('000.005.000', help_panel.text)
        web_browser.tap(d, d.find_element('id', 'help-close'))
        wait_for(lambda: not help_panel.is_displayed(), 'the help to close')
        self.assertEqual(self.dataset('state'), 'ready')
        # Once only; and on a page of its own, the start is the first gesture the page sees,
        # which alone must let the sound start.
        self.open_game()
        self.assertFalse(d.find_element('id', 'help').is_displayed())
        d.execute_script('''window.keyEvents = 0;
            addEventListener('keydown', (e) => { if (e.isTrusted) keyEvents++; }, true);''')

        # Every key, named for tests and assistive tools, large enough for a thumb.
        buttons = d.find_elements('css selector', '#keypad [data-code]')
        self.assertEqual(sorted(b.get_attribute('data-code') for b in buttons), sorted(TOKENS))
        for b in buttons:
            self.assertTrue(b.is_displayed(), b.get_attribute('data-code'))
            self.assertTrue(b.get_attribute('aria-label'), b.get_attribute('data-code'))
            self.assertGreaterEqual(min(b.size['width'], b.size['height']), 44,
                                    b.get_attribute('data-code'))
        self.assertIn('F10', self.button('F10').get_attribute('aria-label'))

        # The first tap starts the game and its sound, and reaches neither.
        web_browser.tap(d, self.button('Digit5'))
        self.wait_for_title()
        self.assertNotEqual(self.dataset('audio'), 'none',
                            'the touch did not let the page start its sound')
        refused = [e['message'] for e in d.get_log('browser') if 'not allowed' in e['message']]
        self.assertEqual(refused, [], 'the sound was started outside the gesture')
        self.assertEqual(self.recorded_keys(), [])
        self.assert_canvas_becomes_after('', 'the title')

        self.tap_keys(DAY_1)
        self.assert_canvas_becomes_after(DAY_1, 'day 1 with its orders')
        self.tap_keys(DAY_2)
        self.assert_canvas_becomes_after(DAY_1 + ' ' + DAY_2, 'day 2 with its orders')
        self.tap_keys(ENDING)
        game = ' '.join([DAY_1, DAY_2, ENDING])
        self.assert_canvas_becomes_after(game, 'the results')
        # Each tap gave its key's codes: the game read the very keys the harness is given.
        self.assertEqual(self.recorded_keys(), game.split())

        # The recording as the results wait: its replay shows this very screen, ticker and all,
        # since it holds the polls too.
        expected = self.harness_picture_after(self.recording())
        rgb, _ = self.canvas()
        self.assert_same_picture(rgb, expected, 'the replay\'s results')

        self.tap_keys('Enter')
        self.assertEqual(self.wait_for_exit(), '0')
        ended = d.find_element('id', 'ended-how').text
        self.assertIn('Игра окончена', ended)
        self.assertNotIn('0', ended)

        # The whole recording replays to its end through the same states as the game's keys
        # given to the harness.
        work = self.harness_work()
        with open(os.path.join(work, 'game.rec'), 'w', encoding='utf-8') as f:
            f.write(self.recording())
        self.harness('--script', 'game.rec', '--log', 'replayed.jsonl')
        self.harness('--time', '12:00:00.00', '--keys', game + ' Enter', '--log', 'keys.jsonl')

        def states(name):
            with open(os.path.join(work, name), encoding='utf-8') as f:
                rows = [json.loads(line) for line in f]
            return [{k: v for k, v in row.items() if k not in TICKER_FIELDS} for row in rows]
        replayed, keyed = states('replayed.jsonl'), states('keys.jsonl')
        self.assertEqual(len(replayed), len(keyed))
        for i, (a, b) in enumerate(zip(replayed, keyed)):
            self.assertEqual(a, b, 'state %d' % i)
        self.assertEqual((replayed[-1]['DaysPlayed'], replayed[-1]['exit']), (3, 0))
        self.assertEqual(d.execute_script('return keyEvents'), 0, 'a key event reached the page')


if __name__ == '__main__':
    # Sound as a real phone allows it: only after a gesture.
    sys.exit(web_browser.run_tests(__doc__, sound_needs_gesture=True))
