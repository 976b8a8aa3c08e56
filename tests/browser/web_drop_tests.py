#!/usr/bin/env python3
"""Files opened on the page: a recording of some megabytes opened with the picker replays, and a
file that is no recording is refused as such.

Usage: web_drop_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import os
import random
import sys
import unittest

from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import wait_for
from web_recording_file import program_version, recording_text

VERSION = None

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


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400))
