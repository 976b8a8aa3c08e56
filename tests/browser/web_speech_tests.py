#!/usr/bin/env python3
"""The game for a player who cannot see the screen, in headless Chromium: a game played to its
results, in Russian and in English, from what the live region says alone (the cheapest company
bought, the cash read back, the shares sold on the next day, the results read); a replay said
as it plays; the reading keys (Alt+1..4, Alt+C, Alt+P), which must reach neither the game nor
its recording; and the picture's label, which names the screen.

Usage: web_speech_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import re
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import wait_for

COMPANIES = ['Bank of America', 'Coca Cola', 'Hitachi', 'General Motors']
# What the region says, by language: a company's prices, the cash, the results' cash.
WORDS = {
    'ru': {'quote': r'(%s): купить за (\d+) \S+, продать за (\d+) ',
           'cash': r'Остаток (\d+) ', 'debt': r'Долг (\d+) ', 'day': 'День %d.',
           'results': r'Результаты игры: игра шла (\d+) \S+\. .* Наличность (\d+) ',
           'bought': 'Покупка: %d акций на %d ', 'sold': 'Продажа: %d акций на %d ',
           'title': 'КОТИРОВАЛЬЩИК: заставка', 'trading': 'КОТИРОВАЛЬЩИК: торговый день %d',
           'end': 'КОТИРОВАЛЬЩИК: результаты игры', 'holding': r'у вас (\d+) '},
    'en': {'quote': r'(%s): buy at \$(\d+), sell at \$(\d+)',
           'cash': r'Cash \$(\d+)', 'debt': r'Debt \$(\d+)', 'day': 'Day %d.',
           'results': r'Final results: (\d+) days played\. .* Cash \$(\d+)\.',
           'bought': 'Buying %d shares for $%d.', 'sold': 'Selling %d shares for $%d.',
           'title': 'КОТИРОВАЛЬЩИК: title', 'trading': 'КОТИРОВАЛЬЩИК: trading day %d',
           'end': 'КОТИРОВАЛЬЩИК: final results', 'holding': r'you hold (\d+) '},
}
SHARES = 10
READING_KEYS = ['1', '2', '3', '4', 'c', 'p']


def key_lines(recording):
    """The key tokens of a recording, line by line, without the polls before them (which follow
    the clock) and without the lines of polls alone."""
    tokens = []
    for line in recording.split('\n')[1:]:
        body = line.rsplit(' ~', 1)[0]
        if not body or re.fullmatch(r'poll:[0-9]+', body):
            continue
        tokens.append(re.sub(r'^poll:[0-9]+ ', '', body))
    return tokens


class SpokenPage(web_browser.PageTest, unittest.TestCase):
    def setUp(self):
        self.driver.get(self.site)
        self.driver.execute_script('localStorage.clear()')

    def open_game(self, query):
        super().open_game(query)
        self.close_first_help()

    # What the test reads: the region's lines since it last emptied it, and the label.
    def heard(self):
        return self.driver.execute_script(
            'return Array.from(document.querySelectorAll("#speech p"), (p) => p.textContent)')

    def forget(self):
        self.driver.execute_script('document.getElementById("speech").replaceChildren()')

    def hear(self, pattern, what):
        """The first match of `pattern` among the lines heard, once one is there."""
        def found():
            for line in self.heard():
                m = re.search(pattern, line)
                if m:
                    return m
            return None
        return wait_for(found, what)

    def label(self):
        return self.driver.find_element('id', 'sharp').get_attribute('aria-label')

    def read(self, key):
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(key).key_up(Keys.ALT).perform()

    def press(self, *keys):
        """Keys for the game, each once the game has taken the one before."""
        for key in keys:
            taken = int(self.dataset('keys') or 0)
            self.keys(key)
            wait_for(lambda: int(self.dataset('keys') or 0) > taken, 'the game to take a key')

    def quotes(self, words, day):
        line = self.hear(re.escape(words['day'] % day), 'day %d said' % day).string
        found = {}
        for i, name in enumerate(COMPANIES):
            m = re.search(words['quote'] % re.escape(name), line)
            self.assertIsNotNone(m, '%s in %r' % (name, line))
            found[i + 1] = (int(m.group(2)), int(m.group(3)))
        return found

    def cash(self, words):
        self.forget()
        self.read('c')
        m = self.hear(words['cash'] + '|' + words['debt'], 'the cash read')
        return int(m.group(1)) if m.group(1) is not None else -int(m.group(2))

    def play_by_ear(self, lang, with_readings=True):
        """A game of two days decided from the region alone; returns the recording."""
        words = WORDS[lang]
        self.open_game('?time=12:00:00.00&lang=' + lang)
        self.start()
        self.hear(re.escape('КОТИРОВАЛЬЩИК'), 'the title said')
        wait_for(lambda: self.label() == words['title'], 'the label of the title')
        self.forget()
        self.press(Keys.ENTER)
        prices = self.quotes(words, 1)
        wait_for(lambda: self.label() == words['trading'] % 1, 'the label of day 1')
        cheapest = min(prices, key=lambda i: prices[i][0])
        ask = prices[cheapest][0]
        self.forget()
        self.press(*([Keys.TAB] * (cheapest - 1)), Keys.ESCAPE, *str(SHARES), Keys.ENTER)
        self.hear(re.escape(words['bought'] % (SHARES, SHARES * ask)), 'the purchase said')
        if with_readings:
            self.assertEqual(self.cash(words), 5000 - SHARES * ask)
            self.forget()
            self.read(str(cheapest))
            held = self.hear(words['holding'], 'the holding read')
            self.assertEqual(int(held.group(1)), SHARES)
        self.forget()
        self.press(Keys.F2)
        prices = self.quotes(words, 2)
        wait_for(lambda: self.label() == words['trading'] % 2, 'the label of day 2')
        bid = prices[cheapest][1]
        self.forget()
        self.press(*([Keys.TAB] * (cheapest - 1)), Keys.ARROW_DOWN, Keys.ESCAPE, *str(SHARES),
                   Keys.ENTER)
        self.hear(re.escape(words['sold'] % (SHARES, SHARES * bid)), 'the sale said')
        expected = 5000 - SHARES * ask + SHARES * bid
        if with_readings:
            self.assertEqual(self.cash(words), expected)
        self.forget()
        self.press(Keys.F2)
        self.quotes(words, 3)
        self.forget()
        self.keys(Keys.F10)
        results = self.hear(words['results'], 'the results said')
        self.assertEqual(int(results.group(1)), 3)
        self.assertEqual(int(results.group(2)), expected)
        wait_for(lambda: self.label() == words['end'], 'the label of the results')
        return wait_for(self.recording, 'the recording')

    def test_a_game_played_by_ear_in_russian(self):
        self.play_by_ear('ru')

    def test_a_game_played_by_ear_in_english(self):
        self.play_by_ear('en')

    def test_the_reading_keys_reach_neither_the_game_nor_its_recording(self):
        self.open_game('?time=12:00:00.00')
        self.to_trading_screen()
        self.press(Keys.ESCAPE, '7', Keys.ENTER)
        wait_for(lambda: web_browser.kept_keys(self.driver), 'the game kept')
        before = self.recording()
        taken = self.dataset('keys')
        standing = self.driver.execute_script('return kotirHooks.standing()')
        self.forget()
        for key in READING_KEYS:
            self.read(key)
        wait_for(lambda: len(self.heard()) == len(READING_KEYS), 'each reading said')
        after = self.recording()
        self.assertEqual(self.dataset('keys'), taken)
        self.assertEqual(self.driver.execute_script('return kotirHooks.standing()'), standing)
        # Only the ticker's polls may have come since, each on a line of its own.
        self.assertTrue(after.startswith(before))
        self.assertEqual(key_lines(after), key_lines(before))
        # The same game with and without them: the same recording but for the clock's polls.
        with_them = self.play_by_ear('ru', with_readings=True)
        without = self.play_by_ear('ru', with_readings=False)
        self.assertEqual(key_lines(with_them), key_lines(without))
        self.assertEqual(with_them.split('\n')[0], without.split('\n')[0])

    def test_a_replay_is_said_as_it_plays(self):
        self.open_game('?time=12:00:00.00')
        self.to_trading_screen()
        self.press(Keys.ESCAPE, '5', Keys.ENTER, Keys.F2)
        self.keys(Keys.F10)
        self.hear(WORDS['ru']['results'], 'the results said')
        self.keys(Keys.SPACE)
        self.wait_for_exit()
        site = self.serve_copy('replayed', {'game.rec': self.recording()})
        self.open(site + '?play=game.rec')
        self.keys(Keys.SPACE)
        # The replay's keys are the recording's, not the page's: each is said all the same.
        self.hear(r'Покупка: 5 акций на \d+ ', 'the replay\'s purchase said')
        self.hear(re.escape(WORDS['ru']['day'] % 2), 'the replay\'s day 2 said')
        self.hear(WORDS['ru']['results'], 'the replay\'s results said')
        wait_for(lambda: self.label() == WORDS['ru']['end'], 'the label of the replay\'s results')


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__))
