#!/usr/bin/env python3
"""Files opened or dropped on the page: a file dropped during a game asks before the game ends,
and offers its recording first; a recording of some megabytes opened with the picker replays,
and a file that is no recording is refused as such, with the game going on.

Usage: web_drop_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import os
import random
import re
import struct
import sys
import unittest
import zlib

from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import CATCH_DOWNLOADS, wait_for
from web_recording_file import program_version, recording_text

VERSION = None

# A file dropped on the game's picture, as a file manager drops it.
DROP = '''
const [name, data64, type] = arguments;
const bytes = Uint8Array.from(atob(data64), (c) => c.charCodeAt(0));
const data = new DataTransfer();
data.items.add(new File([bytes], name, { type: type }));
for (const kind of ['dragover', 'drop']) {
  document.getElementById('sharp').dispatchEvent(
      new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }));
}'''

def png_10x10():
    """A grey 10 x 10 picture, as any picture a player might drop by mistake."""
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body)))
    rows = b''.join(b'\x00' + b'\x80' * 30 for _ in range(10))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 10, 10, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


class DropDuringAGame(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')

    def drop(self, name, data, kind='text/plain'):
        self.driver.execute_script(DROP, name, base64.b64encode(data).decode(), kind)

    def game_in_progress(self):
        """A game at its trading screen, marked so that a reload of the page shows."""
        self.open_game('?time=12:00:00.00&mute=1')
        self.to_trading_screen()
        self.driver.execute_script('window.sameGame = true;')
        self.driver.execute_script(CATCH_DOWNLOADS)

    def assert_game_goes_on(self, what):
        self.assertTrue(self.driver.execute_script('return window.sameGame === true'),
                        what + ': the page was loaded again')
        self.assertEqual(self.dataset('state'), 'running', what)
        polls = self.polls()
        wait_for(lambda: self.polls() > polls, what + ': the game polling its keys', 10)

    def panel(self):
        return self.driver.find_element('id', 'replace-panel')

    def wait_for_the_question(self):
        """The panel that asks before the game ends, on the game's own page."""
        wait_for(lambda: self.driver.execute_script('''
            const panel = document.getElementById('replace-panel');
            return window.sameGame !== true || (panel !== null && !panel.hidden);'''),
            'the question before the game ends', 10)
        self.assertTrue(self.driver.execute_script('return window.sameGame === true'),
                        'the drop threw the game away: the page was loaded again')
        self.assertTrue(self.panel().is_displayed())

    def test_a_recording_dropped_during_a_game_asks_first_and_a_no_keeps_the_game(self):
        self.game_in_progress()
        replay = recording_text(VERSION, ['Enter', 'F10'])
        self.drop('other.rec', replay.encode())
        self.wait_for_the_question()
        lines = self.driver.execute_script(
            'return Array.from(document.querySelectorAll("#replace-panel p[lang]"))'
            '.map((p) => p.lang + ":" + p.textContent)')
        self.assertTrue(any(line.startswith('ru:') and 'игра' in line for line in lines), lines)
        self.assertTrue(any(line.startswith('en:') and 'game' in line for line in lines), lines)
        self.driver.find_element('id', 'replace-keep').click()
        self.assertFalse(self.panel().is_displayed())
        self.assert_game_goes_on('the game kept')
        # The game still takes its keys, and records them.
        self.keys(Keys.F2)
        # A key line: the key, after the polls before it unless a line of polls alone took them.
        wait_for(lambda: re.search(r'(^|[\n ])F2 ~', self.recording() or ''),
                 'the game to read F2', 10)

    def test_a_recording_dropped_during_a_game_offers_the_game_s_recording_then_replays(self):
        self.game_in_progress()
        self.drop('other.rec', recording_text(VERSION, ['Enter', 'F10']).encode())
        self.wait_for_the_question()
        self.driver.find_element('id', 'replace-download').click()
        saved = wait_for(lambda: self.driver.execute_script('return caughtDownloads[0]'),
                         'the game\'s recording saved', 10)
        self.assertRegex(saved[0], r'^kotir-\d{8}-\d{4}\.rec$')
        # The game goes on meanwhile: its ticker's steps may have added lines of polls since.
        self.assertTrue(self.recording().startswith(saved[1]), (saved[1], self.recording()))
        self.assertIn('\nEnter ~', saved[1])
        # Saving is no answer: the game goes on until the player says to replay.
        self.assertTrue(self.panel().is_displayed())
        self.assert_game_goes_on('the game saved')
        self.driver.find_element('id', 'replace-play').click()
        wait_for(lambda: self.driver.execute_script('return window.sameGame !== true') and
                 self.dataset('source') == 'file' and self.dataset('state') == 'ready',
                 'the dropped recording ready to replay', 20)

    def test_a_picture_dropped_during_a_game_is_refused_and_the_game_goes_on(self):
        self.game_in_progress()
        self.drop('screen.png', png_10x10(), 'image/png')
        wait_for(lambda: self.dataset('notice') == 'notRecording', 'the picture refused', 10)
        self.assertFalse(self.panel().is_displayed())
        self.assert_game_goes_on('a picture dropped')


class OpenedFiles(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')

    def pick(self, name, data):
        path = os.path.join(self.args.work, name)
        with open(path, 'wb') as f:
            f.write(data)
        self.open_game()
        self.driver.find_element('id', 'open-file').send_keys(path)

    def test_a_recording_of_some_megabytes_opened_with_the_picker_replays(self):
        # About 4.9 MB, which packs to far more than a link holds.
        big = recording_text(VERSION, ['Enter'] + ['Up'] * 380000).encode()
        self.assertGreater(len(big), 4800000)
        self.pick('big.rec', big)
        wait_for(lambda: self.dataset('fault') or self.dataset('notice') or
                 (self.dataset('source') == 'file' and self.dataset('state') == 'ready'),
                 'the picked recording ready to replay', 60)
        self.assertEqual((self.dataset('fault'), self.dataset('notice')), (None, None),
                         self.fault_lines())
        self.keys(Keys.SPACE)
        wait_for(lambda: self.dataset('fault') or self.polls() > 0,
                 'the replay of 380,000 keys at the trading screen', 60)
        self.assertEqual(self.dataset('fault'), None, self.fault_lines())
        self.assertEqual(self.dataset('state'), 'running')

    def test_a_binary_file_opened_with_the_picker_is_refused_as_no_recording(self):
        self.pick('noise.bin', random.Random(8).randbytes(2 << 20))
        wait_for(lambda: self.dataset('notice') or self.dataset('fault'),
                 'the binary file refused', 20)
        self.assertEqual((self.dataset('notice'), self.dataset('fault')), ('notRecording', None))
        lines = self.driver.execute_script(
            'return Array.from(document.querySelectorAll("#notice p[lang]"))'
            '.map((p) => p.textContent)')
        self.assertEqual(len(lines), 2, lines)
        self.assertFalse(any('MB' in line or 'МБ' in line for line in lines), lines)
        # The page is as it was: ready for a game.
        self.assertEqual(self.dataset('state'), 'ready')

    def test_a_text_that_is_no_recording_is_refused_by_the_name_it_was_opened_by(self):
        self.pick('garbage.txt', b'garbage\n')
        wait_for(lambda: self.dataset('notice') or self.dataset('fault'), 'the file refused', 20)
        self.assertEqual((self.dataset('notice'), self.dataset('fault')), ('notRecording', None))
        lines = self.driver.execute_script(
            'return Array.from(document.querySelectorAll("#notice p[lang]"))'
            '.map((p) => p.textContent)')
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertIn('garbage.txt', line)
            self.assertNotIn('/', line)
        self.assertEqual(self.dataset('state'), 'ready')

    def test_what_the_program_refuses_in_an_opened_file_it_says_by_the_file_s_name(self):
        damaged = recording_text(VERSION, ['Enter', 'F10', 'Space']).replace('F10 ~', 'F9 ~')
        self.pick('my game.rec', damaged.encode())
        wait_for(lambda: self.dataset('source') == 'file' and self.dataset('state') == 'ready',
                 'the opened recording ready to replay', 20)
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_fault('the damaged line'), 'damaged')
        detail = self.fault_lines()[2]
        self.assertIn('my game.rec', detail)
        self.assertNotIn('/', detail)


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400))
