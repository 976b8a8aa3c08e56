#!/usr/bin/env python3
"""A game in the page is never lost: one whose browser was killed mid-game is offered again in a
new browser on the same profile and played on from its very picture and state, as one
recording; kept games that fail their checks are set aside with their reasons and lose nothing
else, one cut in the middle of its last line is played on from its last whole line; a browser
that gives no room says so once while the game goes on; and leaving the page asks first only
between a game's first key and its results.

Usage: web_continue_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import json
import os
import sys
import tempfile
import time
import unittest

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import READ_GAMES, wait_for
from web_recording_file import program_version, recording_text

VERSION = None
# A day closed, then an order typed on the next: the state is the day's and the order's.
GAME_KEYS = [Keys.ENTER, Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.TAB, Keys.ESCAPE, '2',
             Keys.ENTER]

# Puts records into the kept games, their recordings given in base64.
PUT_GAMES = '''
const [records, done] = arguments;
const open = indexedDB.open('kotir-games', 1);
open.onupgradeneeded = () => open.result.createObjectStore('games', { keyPath: 'id' });
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction('games', 'readwrite');
  for (const r of records) {
    tx.objectStore('games').put({ ...r, bytes: Uint8Array.from(atob(r.bytes),
                                                               (c) => c.charCodeAt(0)) });
  }
  tx.oncomplete = () => { db.close(); done(true); };
};'''

# Counts the notes the page shows, by their key, from now on.
COUNT_NOTES = '''
window.notesSeen = {};
new MutationObserver(() => {
  const key = document.documentElement.dataset.notice;
  notesSeen[key] = (notesSeen[key] || 0) + 1;
}).observe(document.getElementById('notice'), { childList: true });'''

ROWS = '''
return Array.from(document.querySelectorAll('#results-table tbody tr'))
    .map((tr) => Array.from(tr.cells).map((td) => td.textContent));'''

# The first picture the program shows, as RGB in base64, once it is shown.
FIRST_PICTURE = '''
window.firstPicture = null;
new MutationObserver(() => {
  if (firstPicture !== null || document.documentElement.dataset.graphics !== '1') return;
  const d = kotirHooks.picture().data;
  let s = '';
  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
  firstPicture = btoa(s);
}).observe(document.documentElement, { attributes: true, attributeFilter: ['data-graphics'] });'''

SET_ASIDE_LINES = '''
return Array.from(document.querySelectorAll('#kept-set-aside p'))
    .map((p) => [p.lang, p.textContent]);'''


def record(game_id, text, saved, state='playing', day=1, balance=5000.0):
    return {'id': game_id, 'state': state, 'started': '2027-01-02 10:20', 'saved': saved,
            'day': day, 'balance': balance,
            'bytes': base64.b64encode(text.encode()).decode()}


class KeptGames(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')

    def own_browser(self, profile):
        """A browser of this test's own on `profile`, its driver this test's until it ends."""
        driver, why = web_browser.start_browser(profile)
        self.assertIsNotNone(driver, why)
        self.driver = driver
        return driver

    def kept_in_full(self):
        """Waits for the kept game to hold every key of the recording as it stands; returns
        the recording as kept."""
        return wait_for(lambda: web_browser.kept_keys(self.driver),
                        'the game kept with its last key', 10)

    def standing(self):
        return self.driver.execute_script('return kotirHooks.standing()')

    def play(self, keys):
        for key in keys:
            self.keys(key)
            # Each key in its own turn of the game, as a player types them.
            time.sleep(0.2)

    def harness_state_after(self, text):
        """The harness's last state after the keys of a recording, run as a script."""
        work = self.harness_work()
        with open(os.path.join(work, 'game.rec'), 'w', encoding='utf-8') as f:
            f.write(text)
        code = 0 if text.rstrip('\n').split('\n')[-1].startswith('end ') else 3
        self.harness('--script', 'game.rec', '--log', 'states.jsonl', code=code)
        with open(os.path.join(work, 'states.jsonl'), encoding='utf-8') as f:
            return json.loads(f.read().splitlines()[-1])

    def killed_and_played_on(self, before_the_kill):
        """A game by keys in a browser of this test's own, before_the_kill() run, its renderer
        killed through DevTools (no unload runs, nothing more is written) and the browser quit;
        then a new browser on the same profile, where the page offers the game and plays it on.
        The picture the page showed last before the kill, its standing then, the recording
        kept, and the first picture of the game played on, each picture as RGB."""
        profile = tempfile.mkdtemp(prefix='profile-', dir=self.args.work)
        first = self.own_browser(profile)
        try:
            self.open(self.site + '?time=12:00:00.00&mute=1')
            self.start()
            self.play(GAME_KEYS)
            self.kept_in_full()
            before_the_kill()
            picture, _ = self.canvas()
            standing = self.standing()
            self.assertEqual(standing['day'], 2)
            with self.assertRaises(WebDriverException):
                first.execute_cdp_cmd('Page.crash', {})
        finally:
            first.quit()

        self.own_browser(profile)
        self.open(self.site + '?mute=1')
        kept = self.driver.execute_async_script(READ_GAMES)[0]['bytes']
        offered = self.driver.find_element('id', 'continue')
        self.assertTrue(offered.is_displayed())
        self.assertIn('Continue: day 2, cash %.2f' % standing['balance'], offered.text)
        self.assertIn('Продолжить: день 2, остаток %.2f' % standing['balance'], offered.text)
        self.driver.execute_script(FIRST_PICTURE)
        offered.click()
        self.wait_for_title('the game played on')
        self.assertEqual(self.dataset('state'), 'running')
        self.assertEqual(self.standing(), standing)
        shown = base64.b64decode(wait_for(lambda: self.driver.execute_script(
            'return window.firstPicture'), 'the first picture of the game played on'))
        self.assert_same_picture(shown, self.harness_picture_after(kept),
                                 'the harness\'s picture of the kept recording')
        return picture, kept, shown

    def test_a_game_whose_renderer_dies_in_view_is_played_on_from_its_last_key(self):
        try:
            picture, kept, shown = self.killed_and_played_on(lambda: None)
            # In view the ticker's steps since the last key are not kept: it alone differs.
            self.assertEqual(web_browser.mask_ticker(shown), web_browser.mask_ticker(picture),
                             'the picture before the kill, but for the ticker: ' +
                             web_browser.first_difference(web_browser.mask_ticker(shown),
                                                          web_browser.mask_ticker(picture)))

            self.play([Keys.ESCAPE, '4', Keys.ENTER, Keys.F2, Keys.F10])
            self.keys(Keys.SPACE)
            self.assertEqual(self.wait_for_exit('the end of the game played on'), '0')
            after = self.kept_in_full()
            # One recording: the kept one, its keys after it, its end line last.
            self.assertTrue(after.startswith(kept), 'the recording was begun anew')
            self.assertRegex(after.splitlines()[-1], r'^end \d+ ~[0-9a-f]{8}$')
            final = self.harness_state_after(after)
            self.driver.find_element('id', 'results').click()
            rows = wait_for(lambda: self.driver.execute_script(ROWS), 'the results')
            self.assertEqual([row[2:] for row in rows],
                             [[str(final['DaysPlayed']), '%.2f' % final['Balance'],
                               '%.2f' % final['Profit']]])
            games = self.driver.execute_async_script(READ_GAMES)
            self.assertEqual([(g['state'], g['bytes']) for g in games], [('finished', after)])
        finally:
            self.driver.quit()
            del self.driver

    def test_a_hidden_tab_killed_is_played_on_from_the_very_picture_it_showed(self):
        def hidden_and_frozen():
            # The ticker's steps after the last key, then the page hidden and frozen, as a
            # browser does to a tab in the background before it discards it.
            polls = self.polls()
            wait_for(lambda: self.polls() > polls + 60000, 'the ticker\'s steps')
            self.driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'frozen'})
        try:
            picture, kept, shown = self.killed_and_played_on(hidden_and_frozen)
            self.assertRegex(kept.splitlines()[-1], r'^poll:\d+ ~[0-9a-f]{8}$')
            # The very picture, the ticker's step too.
            self.assert_same_picture(shown, picture, 'the picture shown before the kill')
        finally:
            self.driver.quit()
            del self.driver

    def test_kept_games_that_fail_their_checks_are_set_aside_and_a_cut_one_plays_on(self):
        url = self.serve_copy('checks')
        self.open(url)
        keys = ['poll:30000 Enter', 'poll:41000 Esc', 'poll:27000 5', 'poll:15000 Enter']
        good = recording_text(VERSION, keys, end=False)
        changed = good.replace('poll:27000', 'poll:27001')
        finished = recording_text(VERSION, keys + ['poll:9 F10'])
        records = [
            record('game-cut-mid-line', good + 'poll:12000 F2 ~1a', 1000, day=1),
            record('game-finished', finished, 6000, state='finished', day=500),
            record('game-changed', changed, 5000),
            record('game-other-version', recording_text('0.9.9-old', keys, end=False), 4000),
            record('game-empty', '', 3000),
        ]
        self.driver.execute_async_script(PUT_GAMES, records)
        self.open(url + '?mute=1')
        self.assertEqual(self.dataset('offer'), 'game-cut-mid-line')
        lines = self.driver.execute_script(SET_ASIDE_LINES)
        self.assertEqual([lang for lang, _ in lines], ['ru', 'en'] * 3)
        english = [text for lang, text in lines if lang == 'en']
        for text, reason in zip(english, ['line 5', '0.9.9-old', 'empty']):
            self.assertIn(reason, text)
        for lang, text in lines:
            self.assertRegex(text, '[а-яА-Я]' if lang == 'ru' else '^[ -~]+$')
        kept = {g['id']: g for g in self.driver.execute_async_script(READ_GAMES)}
        self.assertEqual({i: (g['state'], g.get('reason', {}).get('kind'))
                          for i, g in kept.items()}, {
            'game-cut-mid-line': ('playing', None), 'game-finished': ('finished', None),
            'game-changed': ('set-aside', 'damagedAt'),
            'game-other-version': ('set-aside', 'otherVersion'),
            'game-empty': ('set-aside', 'empty')})
        # Set aside, nothing is lost of them.
        self.assertEqual(kept['game-changed']['bytes'], changed)

        self.driver.find_element('id', 'continue').click()
        self.wait_for_title('the cut game played on')
        self.assert_canvas_becomes(self.harness_picture_after(good),
                                   'the game up to its last whole line')
        self.play([Keys.F2])
        played_on = self.kept_in_full()
        self.assertTrue(played_on.startswith(good) and 'F2' in played_on[len(good):],
                        played_on)

        # A game whose checks hold but whose line the program refuses: the program's reason.
        two_keys = recording_text(VERSION, ['poll:100 Enter', 'poll:100 ab'], end=False)
        self.driver.execute_async_script(PUT_GAMES, [record('game-two-keys', two_keys,
                                                            10 ** 13)])
        self.open(url + '?mute=1&lang=en')
        self.assertEqual(self.dataset('offer'), 'game-two-keys')
        self.driver.find_element('id', 'continue').click()
        self.assertEqual(self.wait_for_fault('a kept game the program refuses'),
                         'continueRefused')
        lines, _, detail = self.fault_lines()
        self.assertEqual(list(lines), ['en'])
        self.assertIn('line 4', detail)
        kept = wait_for(lambda: [g for g in self.driver.execute_async_script(READ_GAMES)
                                 if g['id'] == 'game-two-keys' and
                                 g['state'] == 'set-aside'], 'the refused game set aside')
        self.assertEqual(kept[0]['reason']['kind'], 'programRefused')
        self.assertEqual(kept[0]['bytes'], two_keys)
        # And the next offer is the game played on before.
        self.open(url + '?mute=1')
        self.assertEqual(self.dataset('offer'), 'game-cut-mid-line')
        self.assertEqual(len(self.driver.execute_async_script(READ_GAMES)), 6)

    def test_a_full_storage_is_said_once_and_the_game_goes_on(self):
        url = self.serve_copy('quota')
        self.open(url + '?time=12:00:00.00&mute=1')
        origin = url.rstrip('/')
        self.driver.execute_cdp_cmd('Storage.overrideQuotaForOrigin',
                                    {'origin': origin, 'quotaSize': 1})
        self.addCleanup(self.driver.execute_cdp_cmd, 'Storage.overrideQuotaForOrigin',
                        {'origin': origin})
        self.driver.execute_script(COUNT_NOTES)
        self.start()
        self.play(GAME_KEYS)
        self.assertEqual(wait_for(lambda: self.dataset('notice'), 'a notice'), 'notSaved')
        self.assert_canvas_becomes(self.harness_shot(
            'Enter Esc 3 Enter F2 Tab Esc 2 Enter shot:s'), 'the game going on')
        self.play([Keys.ESCAPE, '5', Keys.ENTER])
        self.assertEqual(self.driver.execute_script('return notesSeen'), {'notSaved': 1})
        lines = self.driver.execute_script('''
            return Array.from(document.querySelectorAll('#notice p'))
                .map((p) => [p.lang, p.textContent]);''')
        self.assertEqual([lang for lang, _ in lines], ['ru', 'en'])
        self.assertIsNone(self.driver.execute_script('return kotirHooks.kept'))

    def test_a_game_cut_off_at_its_results_is_played_on_without_a_second_result(self):
        url = self.serve_copy('results')
        self.open(url + '?time=12:00:00.00&mute=1')
        self.start()
        self.play([Keys.ENTER, Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.F10])
        wait_for(lambda: self.driver.execute_script(
            'return kotirHooks.kept && kotirHooks.kept.state === "finished"'), 'the results')
        game = self.driver.execute_async_script(READ_GAMES)[0]
        self.assertRegex(game['game'], '^[0-9a-f]{8}$')
        # Cut off between its result and its record's last write: the record still playing,
        # written once the page that played it is gone.
        self.open(url + '?mute=1')
        self.driver.execute_async_script(PUT_GAMES, [record(
            game['id'], game['bytes'], game['saved'], day=game['day'],
            balance=game['balance'])])
        self.open(url + '?mute=1')
        self.assertEqual(self.dataset('offer'), game['id'])
        self.driver.find_element('id', 'continue').click()
        wait_for(lambda: self.driver.execute_script(
            'return kotirHooks.kept && kotirHooks.kept.state === "finished"'),
            'the results reached again')
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the game'), '0')
        self.open(url + '?mute=1')
        self.driver.find_element('id', 'results').click()
        rows = wait_for(lambda: self.driver.execute_script(ROWS), 'the results')
        self.assertEqual(len(rows), 1, rows)
        self.assertEqual(self.driver.execute_async_script(READ_GAMES)[0]['game'], game['game'])

    def test_a_game_another_tab_plays_is_not_offered_until_that_tab_is_gone(self):
        url = self.serve_copy('tabs')
        self.open(url + '?time=12:00:00.00&mute=1')
        self.to_trading_screen()
        self.kept_in_full()
        playing = self.driver.current_window_handle
        self.driver.switch_to.new_window('tab')
        self.open(url + '?mute=1')
        self.assertIsNone(self.dataset('offer'))
        other = self.driver.current_window_handle
        self.driver.switch_to.window(playing)
        kept = self.driver.execute_script('return kotirHooks.kept.id')
        self.driver.close()
        self.driver.switch_to.window(other)
        self.open(url + '?mute=1')
        self.assertEqual(self.dataset('offer'), kept)

    def test_leaving_the_page_asks_first_only_between_the_first_key_and_the_results(self):
        url = self.serve_copy('leaving')

        def asked_on_reload():
            web_browser.page_events_since(self.driver, 'Page.javascriptDialogOpening')
            self.driver.execute_script('location.reload()')
            wait_for(lambda: self.dataset('state') in ('ready', 'ended'), 'the page again')
            return [e['type'] for e in web_browser.page_events_since(
                self.driver, 'Page.javascriptDialogOpening')]

        self.open(url + '?time=12:00:00.00&mute=1')
        # A gesture of the player's that starts no game (a browser asks only after one): the
        # help, shown by itself at the first visit, closed.
        self.driver.find_element('id', 'help-close').click()
        self.assertEqual(asked_on_reload(), [], 'before the game')
        self.start()
        self.assertEqual(asked_on_reload(), [], 'at the title, before any key')
        self.to_trading_screen()
        self.kept_in_full()
        self.assertEqual(asked_on_reload(), ['beforeunload'], 'mid-game')
        self.driver.find_element('id', 'continue').click()
        self.wait_for_title('the game played on')
        self.assertEqual(asked_on_reload(), ['beforeunload'], 'a game played on')
        self.driver.find_element('id', 'continue').click()
        self.wait_for_title('the game played on again')
        self.keys(Keys.F10)
        wait_for(lambda: self.driver.execute_script(
            'return kotirHooks.kept && kotirHooks.kept.state === "finished"'), 'the results')
        self.assertEqual(asked_on_reload(), [], 'at the results')


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400, page_events=True))
