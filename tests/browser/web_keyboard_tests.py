#!/usr/bin/env python3
"""The page by the keyboard alone: Tab reaches every control of the bar, the start overlay and
the panels, and back; Enter and Space press them, and the focus is seen; the help keeps the
focus until Esc and gives it back; the game gets every key while it has the focus, Tab too,
and Ctrl+] leads out of it to the controls and back; Ctrl+0 switches the sound and is kept;
neither reaches the game, its recording or its count of polls. A Share link's viewer is told
it watches a replay, how to speed it up and take it over, and when it is theirs.

Usage: web_keyboard_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH]
       [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import sys
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import wait_for
from web_recording_file import program_version, recording_text

VERSION = None

# The focused element, by its id, its language (the start overlay's buttons) or its tag, and
# whether it shows that it has the focus.
FOCUSED = '''
const e = document.activeElement;
const name = e.id || (e.dataset && e.dataset.lang ? 'lang-' + e.dataset.lang : e.tagName);
const style = getComputedStyle(e);
const seen = e.matches(':focus-visible') && style.outlineStyle !== 'none' &&
    parseFloat(style.outlineWidth) > 0;
return [name, seen];
'''

BAR = ['help-open', 'keypad-toggle', 'fullscreen', 'mute', 'results', 'share', 'open']


def link_of(text):
    """A Share link's fragment for a recording: deflated, in base64url."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(text.encode()) + packer.flush()
    return '#rec=' + base64.urlsafe_b64encode(packed).decode().rstrip('=')


class Keyboard(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')

    def open_seen(self, query='?time=12:00:00.00&mute=1'):
        """The page as at a visit after the first: nothing kept but the help seen."""
        self.driver.get(self.site + 'manifest.webmanifest')
        self.driver.execute_script("localStorage.clear(); "
                                   "localStorage.setItem('kotir-help-seen', '1')")
        self.open_game(query)

    def press(self, key, *held):
        chain = ActionChains(self.driver)
        for modifier in held:
            chain.key_down(modifier)
        chain.send_keys(key)
        for modifier in held:
            chain.key_up(modifier)
        chain.perform()

    def focused(self):
        return self.driver.execute_script(FOCUSED)

    def tab_until(self, name, shift=False, most=30):
        """Tabs (or Shift+Tabs) to the control `name`; the names passed on the way."""
        passed = []
        for _ in range(most):
            self.press(Keys.TAB, *([Keys.SHIFT] if shift else []))
            now, seen = self.focused()
            passed.append(now)
            if now != 'BODY':
                self.assertTrue(seen, '%s has the focus unseen' % now)
            if now == name:
                return passed
        self.fail('Tab never reached %s: %s' % (name, passed))

    def test_the_help_keeps_the_focus_until_esc_and_gives_it_back(self):
        d = self.driver
        d.get(self.site + 'manifest.webmanifest')
        d.execute_script('localStorage.clear()')
        self.open_game()
        self.assertEqual(self.dataset('help'), 'open', 'the first visit shows the help')
        self.assertEqual(self.focused()[0], 'help-close')
        for held in [(), (Keys.SHIFT,)]:
            self.press(Keys.TAB, *held)
            self.assertEqual(self.focused()[0], 'help-close', 'Tab left the help')
        self.assertEqual(self.dataset('help'), 'open')
        # It says what closes it, and lists the page's own keys, in both languages.
        for lang in ['ru', 'en']:
            text = d.execute_script(
                "return document.querySelector('#help-text section[lang=\"%s\"]').textContent" %
                lang)
            for key in ['Ctrl+]', 'Ctrl+0', 'Esc']:
                self.assertIn(key, text, lang)
        self.assertIn('Esc', d.find_element('id', 'help-esc').text)
        self.press(Keys.ESCAPE)
        self.assertIsNone(self.dataset('help'))
        self.assertEqual(self.dataset('state'), 'ready', 'Esc started the game')
        self.assertEqual(self.focused()[0], 'BODY')
        # Opened from the bar by the keyboard, it gives the focus back there.
        self.tab_until('help-open')
        self.press(Keys.ENTER)
        self.assertEqual(self.dataset('help'), 'open')
        self.assertEqual(self.focused()[0], 'help-close')
        self.press(Keys.ESCAPE)
        self.assertIsNone(self.dataset('help'))
        self.assertEqual(self.focused(), ['help-open', True])

    def test_tab_reaches_every_control_and_enter_and_space_press_them(self):
        d = self.driver
        self.open_seen('?time=12:00:00.00')
        passed = self.tab_until('lang-en')
        for name in BAR + ['stage', 'lang-ru']:
            self.assertIn(name, passed)
        # Tab goes along the bar as it is shown.
        shown = d.execute_script(
            "return Array.from(document.querySelectorAll('#bar button'))"
            ".filter((b) => b.getClientRects().length).map((b) => b.id)")
        self.assertEqual([n for n in passed if n in BAR], shown, 'the bar in its order')
        # Back, one by one.
        self.tab_until('results', shift=True)
        self.press(Keys.TAB, Keys.SHIFT)
        self.assertEqual(self.focused()[0], shown[shown.index('results') - 1])
        self.tab_until('mute', shift=True)
        # Space and Enter press the bar's buttons.
        self.press(Keys.SPACE)
        self.assertEqual(d.find_element('id', 'mute').get_attribute('aria-pressed'), 'true')
        self.press(Keys.ENTER)
        self.assertEqual(d.find_element('id', 'mute').get_attribute('aria-pressed'), 'false')
        self.tab_until('keypad-toggle', shift=True)
        self.press(Keys.ENTER)
        self.assertEqual(self.dataset('keypad'), 'on')
        self.press(Keys.SPACE)
        self.assertEqual(self.dataset('keypad'), 'off')
        self.tab_until('share')
        self.press(Keys.ENTER)
        wait_for(lambda: self.dataset('notice') == 'nothingToShare', 'Share pressed')
        # A panel opened by the keyboard takes the focus, its controls are in reach, and its
        # close gives the focus back.
        self.tab_until('results', shift=True)
        self.press(Keys.ENTER)
        self.assertTrue(d.find_element('id', 'results-panel').is_displayed())
        self.assertEqual(self.focused(), ['export-games', True])
        self.tab_until('results-close')
        self.press(Keys.SPACE)
        self.assertFalse(d.find_element('id', 'results-panel').is_displayed())
        self.assertEqual(self.focused()[0], 'results')
        self.assertEqual(self.dataset('state'), 'ready', 'a control started the game')
        # The start overlay's button starts the game in its language, and the keys are then
        # the game's.
        self.tab_until('lang-en')
        self.press(Keys.ENTER)
        self.wait_for_title()
        self.assertEqual(self.dataset('language'), 'en')
        self.assertEqual(self.focused()[0], 'stage')

    def test_the_game_gets_tab_and_ctrl_bracket_leads_out_and_back(self):
        d = self.driver
        self.open_seen()
        self.to_trading_screen()
        self.assertEqual(self.focused()[0], 'stage')
        self.press(Keys.TAB)
        self.assert_canvas_becomes(self.harness_shot('Enter Tab shot:s'), 'Tab in the game')
        self.assertEqual(self.focused()[0], 'stage', 'Tab left the game')
        self.press(']', Keys.CONTROL)
        out, seen = self.focused()
        self.assertIn(out, BAR)
        self.assertTrue(seen)
        # Among the controls, Tab is theirs.
        self.press(Keys.TAB)
        self.assertNotEqual(self.focused()[0], out)
        self.press(']', Keys.CONTROL)
        self.assertEqual(self.focused()[0], 'stage')
        self.press(Keys.TAB)
        self.assert_canvas_becomes(self.harness_shot('Enter Tab Tab shot:s'),
                                   'Tab in the game after the way out and back')
        # A control pressed with the mouse leaves the keys with the game.
        for _ in range(2):
            d.find_element('id', 'keypad-toggle').click()
        self.press(Keys.TAB)
        self.assert_canvas_becomes(self.harness_shot('Enter Tab Tab Tab shot:s'),
                                   'Tab in the game after a click on the bar')
        # The Share panel by the keyboard, in the game: none of its keys reach the game.
        self.press(']', Keys.CONTROL)
        self.tab_until('share')
        self.press(Keys.ENTER)
        wait_for(lambda: d.find_element('id', 'share-panel').is_displayed(), 'the Share panel')
        self.assertTrue(d.find_element('id', 'share-link').get_attribute('value'))
        self.tab_until('share-close')
        self.press(Keys.ENTER)
        self.assertFalse(d.find_element('id', 'share-panel').is_displayed())
        self.assertEqual(self.focused()[0], 'share')
        self.press(']', Keys.CONTROL)
        self.press(Keys.TAB)
        self.assert_canvas_becomes(self.harness_shot('Enter Tab Tab Tab Tab shot:s'),
                                   'Tab in the game after the Share panel')

    def first_key_lines(self, lines):
        """The recording up to and with its first key line, once the page has kept it."""
        def kept():
            text = self.recording() or ''
            out = []
            for line in text.split('\n')[:-1]:
                out.append(line)
                if len(out) > 2 and not line.startswith(('--', 'poll:')):
                    return out if len(out) >= lines else None
            return None
        return wait_for(kept, 'the first key in the recording')

    def test_the_page_s_keys_reach_neither_the_game_nor_its_recording(self):
        d = self.driver
        self.open_seen('?time=12:00:00.00')
        self.start()
        before = self.recording()
        for key in ['0', '0', ']', ']', '0']:
            self.press(key, Keys.CONTROL)
        self.assertEqual(d.find_element('id', 'mute').get_attribute('aria-pressed'), 'true')
        wait_for(lambda: d.execute_script('return kotirHooks.gain()') == 0, 'the sound off')
        # Still the title, with no poll and no key given; the recording as it was.
        self.assertEqual(self.polls(), 0)
        self.assertEqual(self.dataset('keys'), '0')
        self.assertEqual(self.recording(), before)
        self.press(Keys.ENTER)
        with_keys = self.first_key_lines(3)
        # The same game without them, at the next visit.
        self.open_game('?time=12:00:00.00')
        self.start()
        self.press(Keys.ENTER)
        self.assertEqual(self.first_key_lines(3), with_keys)
        # The sound's switch is kept for the next visit, where the key switches it back.
        self.assertEqual(d.find_element('id', 'mute').get_attribute('aria-pressed'), 'true')
        self.assertEqual(d.execute_script('return kotirHooks.gain()'), 0)
        self.press('0', Keys.CONTROL)
        self.assertEqual(d.execute_script('return kotirHooks.gain()'), 1)
        self.open_seen('?time=12:00:00.00')
        self.assertEqual(d.find_element('id', 'mute').get_attribute('aria-pressed'), 'false')
        # A visit without sound at all has no switch to show.
        self.open_game('?time=12:00:00.00&mute=1')
        self.assertFalse(d.find_element('id', 'mute').is_displayed())

    def test_a_share_link_s_viewer_is_told_of_the_replay_and_when_it_is_theirs(self):
        d = self.driver
        # Some seconds of the trading screen before its last key: time to speed it up.
        link = link_of(recording_text(VERSION, ['Enter', 'poll:5000000 F10']))
        d.get(self.site + 'manifest.webmanifest')
        d.execute_script('localStorage.clear()')
        self.open(self.site + '?lang=en' + link)
        # The help of the first visit waits for a visit of the player's own.
        self.assertIsNone(self.dataset('help'))
        self.assertIsNone(d.execute_script("return localStorage.getItem('kotir-help-seen')"))
        offer = d.find_element('id', 'replay-offer')
        self.assertTrue(offer.is_displayed())
        self.assertIn('Esc', offer.text)
        self.press(Keys.SPACE)
        note = d.find_element('id', 'replay-note')
        wait_for(lambda: '1×' in (self.dataset('replay') or ''), 'the replay at its pace')
        self.assertTrue(note.is_displayed())
        self.assertIn('Esc', note.text)
        self.assertIn(note.text, d.title)
        self.press(Keys.SPACE)
        wait_for(lambda: '2×' in (self.dataset('replay') or ''), 'the replay sped up')
        self.press(Keys.ESCAPE)
        wait_for(lambda: '×' not in (self.dataset('replay') or '×'), 'the game handed over')
        self.assertIn(self.dataset('replay'), d.title)
        self.assertEqual(note.text, self.dataset('replay'))
        # The next visit of the player's own is the first the help shows itself at.
        self.open(self.site)
        self.assertEqual(self.dataset('help'), 'open')


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup))
