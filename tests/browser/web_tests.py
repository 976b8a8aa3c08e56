#!/usr/bin/env python3
"""The game in headless Chromium, driven with real key events: the site is served on a loopback
port, and what the canvas shows is compared with the replay harness's screenshots.

Usage: web_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""


import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import web_browser
from web_browser import mask_ticker, wait_for


def harness_wav(args, keys):
    """The harness's recording of the speaker up to the end of `keys`, as 16-bit samples."""
    work = tempfile.mkdtemp(prefix='kotir-web-harness-')
    try:
        shutil.copy(os.path.join(args.site, 'Kotir.PCX'), work)
        path = os.path.join(work, 'speaker.wav')
        subprocess.run([args.replay, '--time', '12:00:00.00', '--keys', keys, '--wav', path],
                       cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        with wave.open(path) as w:
            frames = w.getnframes()
            return list(struct.unpack('<%dh' % frames, w.readframes(frames)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


class WebGame(web_browser.PageTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bare_site = web_browser.Site(web_browser.copy_site(cls.args, 'bare',
                                                               leave_out=('Kotir.PCX',)))

    @classmethod
    def tearDownClass(cls):
        cls.bare_site.close()

    def test_title_then_day_one_equal_the_harness_pixel_for_pixel(self):
        self.open_game()
        # The start gesture is not the game's: the title is still waiting for its key.
        self.start(Keys.ENTER)
        time.sleep(0.4)
        self.assert_title_then_day_one()

    def test_the_titles_falling_tone_is_the_harness_s_sample_for_sample(self):
        expected = harness_wav(self.args, '')
        self.assertEqual(len(expected), 9600)  # 200 steps of 1 ms
        for kind in ['worklet', 'script-processor']:
            with self.subTest(kind):
                # ?bench=1 keeps a copy of every sample handed to the audio output.
                self.open_game('?time=12:00:00.00&bench=1&audio=' + kind)
                self.start()
                if self.dataset('audio') == 'none':
                    self.skipTest('this browser gave the page no audio output')
                self.assertEqual(self.dataset('audio'), kind)
                wait_for(lambda: self.driver.execute_script(
                    'return kotirHooks.stats.audio.reduce((n, b) => n + b.length, 0) >= '
                    'arguments[0]',
                    len(expected)), 'the falling tone')
                played = [round(x * 32768) for block in self.driver.execute_script(
                    'return kotirHooks.stats.audio') for x in block]
                self.assertEqual(played[:len(expected)], expected)

    def test_the_picture_scales_by_whole_numbers_and_goes_fullscreen(self):
        self.open_game()
        self.to_trading_screen()
        css = '''const r = document.getElementById('sharp').getBoundingClientRect();
                 return [r.width * devicePixelRatio, r.height * devicePixelRatio];'''
        for width, height, scale in [(860, 700, 1), (1400, 1250, 2)]:
            self.driver.set_window_size(width, height)
            wait_for(lambda: self.driver.execute_script(css) == [640 * scale, 480 * scale],
                     'the picture at %d times its size' % scale)
        keys = self.dataset('keys')
        is_fullscreen = 'return document.fullscreenElement !== null'
        for toggle in [lambda: self.keys(Keys.F11),
                       lambda: ActionChains(self.driver).key_down(Keys.ALT).send_keys(
                           Keys.ENTER).key_up(Keys.ALT).perform()]:
            toggle()
            wait_for(lambda: self.driver.execute_script(is_fullscreen), 'fullscreen')
            toggle()
            wait_for(lambda: not self.driver.execute_script(is_fullscreen), 'the window again')
        # The page's own keys are not the game's.
        self.assertEqual(self.dataset('keys'), keys)

    def test_typed_digits_appear_in_the_order_cell(self):
        self.open_game()
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '5', Keys.ENTER)
        self.assert_canvas_becomes(self.harness_shot('Enter Esc 15 Enter shot:s'),
                                   'the order of 15 shares')

    def test_f2_closes_the_day(self):
        self.open_game()
        self.to_trading_screen()
        before, _ = self.canvas()
        self.keys(Keys.F2)
        expected = self.harness_shot('Enter F2 shot:s')
        self.assertNotEqual(mask_ticker(before), mask_ticker(expected))
        self.assert_canvas_becomes(expected, 'day 002')

    def test_the_browser_does_not_act_on_the_games_keys(self):
        self.open_game()
        self.to_trading_screen()
        self.driver.execute_script('''
            window.seenKeys = [];
            addEventListener('keydown', (e) => seenKeys.push([e.code, e.defaultPrevented]));''')
        self.keys(Keys.TAB, Keys.BACKSPACE, Keys.ARROW_UP, Keys.ARROW_LEFT, Keys.HOME, Keys.F12,
                  Keys.F10)
        seen = dict(wait_for(lambda: self.driver.execute_script(
            'return seenKeys.length == 7 && seenKeys'), 'the keys'))
        for code in ['Tab', 'Backspace', 'ArrowUp', 'ArrowLeft', 'Home', 'F10']:
            self.assertTrue(seen[code], code + ' reached the browser')
        # F12 is no key of the PC's keyboard: the browser keeps it.
        self.assertFalse(seen['F12'])

    def test_f10_and_a_key_end_the_program_with_0(self):
        self.open_game()
        self.to_trading_screen()
        self.keys(Keys.F10)
        # The results wait for a key.
        self.assertEqual(self.dataset('exit'), None)
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit(), '0')
        self.assertTrue(self.driver.find_element('id', 'again').is_displayed())

    def test_ctrl_break_ends_the_program_with_255(self):
        self.open_game('?time=12:00:00.00&mute=1')
        self.to_trading_screen()
        self.assertEqual(self.dataset('audio'), 'none')
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(Keys.PAUSE).key_up(
            Keys.CONTROL).perform()
        self.assertEqual(self.wait_for_exit(), '255')

    def test_the_page_installs_as_an_app_and_plays_offline_once_loaded(self):
        site = web_browser.Site(self.args.site)
        try:
            self.open(site.url + '?time=12:00:00.00')
            self.driver.set_script_timeout(web_browser.WAIT_S)
            self.assertTrue(self.driver.execute_async_script(
                'navigator.serviceWorker.ready.then(() => arguments[0](true))'))
            errors = self.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
            self.assertEqual(errors.get('installabilityErrors'), [])
        finally:
            site.close()
        # The server is gone: everything comes from what the service worker kept.
        self.open(site.url + '?time=12:00:00.00')
        self.to_trading_screen()
        self.assert_canvas_becomes(self.harness_shot('Enter shot:s'), 'day 1 offline')

    def test_the_recording_of_a_game_replays_in_the_harness_and_through_play(self):
        self.open_game()
        self.to_trading_screen()
        self.assertTrue(self.driver.find_element('id', 'download').is_displayed())
        for key in (Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.TAB, Keys.ESCAPE, '2', Keys.ENTER,
                    Keys.F10):
            self.keys(key)
            time.sleep(0.2)
        # What the download buttons give, as the results wait for their key: the harness
        # shows the very same screen, ticker and all.
        cut = self.recording()
        self.assertNotIn('\nend ', cut)
        results = self.harness_picture_after(cut)
        self.assert_canvas_becomes(results, 'the results as the harness shows them', masked=False)

        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit(), '0')
        self.assertTrue(self.driver.find_element('id', 'download-ended').is_displayed())
        text = self.recording()
        lines = text.split('\n')
        self.assertTrue(lines[0].startswith('kotir-recording 1 '), lines[0])
        self.assertTrue(lines[-2].startswith('end '), lines[-2])
        with open(os.path.join(self.harness_work(), 'game.rec'), 'w', encoding='utf-8') as f:
            f.write(text)
        self.harness('--script', 'game.rec')

        # ?play= replays it in the page to the same end; a cut one as far as it goes, where
        # the player takes over; a damaged one is refused.
        site = self.serve_copy('played', {'game.rec': text, 'cut.rec': cut,
                                          'damaged.rec': text.replace('F10 ~', 'F9 ~', 1)})
        self.open(site + '?play=game.rec')
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the end of the replay'), '0')
        self.open(site + '?play=cut.rec')
        self.keys(Keys.SPACE)
        self.assert_canvas_becomes(results, 'the cut replay\'s results', masked=False)
        self.assertEqual(self.dataset('exit'), None)
        # Past the replay's pause at a key wait, where a key would only speed it up.
        time.sleep(1)
        self.keys(Keys.SPACE)
        self.assertEqual(self.wait_for_exit('the player\'s end'), '0')
        # The program's message in the page's language, from the same catalogue as the
        # window program's, naming the file as it was asked for.
        refusals = (
            ('en', 'kotir: refused: damaged.rec: line ', 'the check does not match'),
            ('ru', 'kotir: отвергнуто: damaged.rec: строка ', 'контрольная сумма не сходится'))
        for lang, refused, why in refusals:
            self.open(site + '?lang=' + lang + '&play=damaged.rec')
            self.keys(Keys.SPACE)
            self.assertEqual(self.wait_for_exit('the refusal'), '2')
            console = self.driver.find_element('id', 'console').text
            self.assertIn(refused, console)
            self.assertIn(why, console)

    def test_without_the_picture_the_kit_reports_and_the_game_goes_on(self):
        self.open(self.bare_site.url + '?time=12:00:00.00')
        self.keys(Keys.SPACE)
        text = wait_for(lambda: self.driver.find_element('id', 'console').text.strip() or None,
                        'the kit\'s lines in the text panel')
        self.assertIn('pcxGetFilePalette error: -1', text)
        self.assertIn('pcxFileDisplay error: -1', text)
        self.keys(Keys.ENTER)
        self.assert_canvas_becomes(self.harness_shot('Enter shot:s', pictures=()),
                                   'the trading screen without the title picture')


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__))
