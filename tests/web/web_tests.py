#!/usr/bin/env python3
"""The game in headless Chromium, driven with real key events: the site is served on a loopback
port, and what the canvas shows is compared with the replay harness's screenshots.

Usage: web_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import argparse
import base64
import functools
import os
import shutil
import signal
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

SKIPPED = 77
WIDTH, HEIGHT = 640, 480
# The help ticker's box moves with the count of key polls, which only the first test matches.
TICKER_BOX = (100, 60, 540, 90)  # x1, y1, x2, y2 inclusive
WAIT_S = 20
ARGS = None


# The harness's screenshots, read as the other browser tests read them.
read_png_rgb = web_browser.read_png_rgb


def mask_ticker(rgb):
    out = bytearray(rgb)
    x1, y1, x2, y2 = TICKER_BOX
    for y in range(y1, y2 + 1):
        out[(y * WIDTH + x1) * 3:(y * WIDTH + x2 + 1) * 3] = bytes(3 * (x2 - x1 + 1))
    return bytes(out)


def first_difference(a, b):
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            pixel = i // 3
            return 'first difference at (%d, %d): %s, expected %s' % (
                pixel % WIDTH, pixel // WIDTH, tuple(a[i:i + 3]), tuple(b[i:i + 3]))
    return 'sizes %d and %d' % (len(a), len(b))


@functools.lru_cache(maxsize=None)
def harness_shot(keys, with_picture=True):
    """The harness's screenshot at the end of `keys` (which end in shot:s), day 1 at noon."""
    work = tempfile.mkdtemp(prefix='kotir-web-harness-')
    try:
        if with_picture:
            shutil.copy(os.path.join(ARGS.site, 'Kotir.PCX'), work)
        result = subprocess.run(
            [ARGS.replay, '--time', '12:00:00.00', '--keys', keys, '--shots', work],
            cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        shot = os.path.join(work, 's.png')
        if not os.path.exists(shot):
            raise AssertionError('the harness made no screenshot for %r: %s' % (
                keys, result.stdout.decode(errors='replace') + result.stderr.decode(errors='replace')))
        return read_png_rgb(shot)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def harness_wav(keys):
    """The harness's recording of the speaker up to the end of `keys`, as 16-bit samples."""
    work = tempfile.mkdtemp(prefix='kotir-web-harness-')
    try:
        shutil.copy(os.path.join(ARGS.site, 'Kotir.PCX'), work)
        path = os.path.join(work, 'speaker.wav')
        subprocess.run([ARGS.replay, '--time', '12:00:00.00', '--keys', keys, '--wav', path],
                       cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        with wave.open(path) as w:
            frames = w.getnframes()
            return list(struct.unpack('<%dh' % frames, w.readframes(frames)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


class Browser:
    driver = None
    site = None
    bare_site = None  # the same site without the title picture


def wait_for(condition, what, timeout=WAIT_S):
    return web_browser.wait_for(condition, what, timeout)


CANVAS_RGB = '''
const c = document.getElementById('screen');
const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;
let s = '';
for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return [btoa(s), document.documentElement.dataset.polls || '0'];
'''


class WebGame(unittest.TestCase):
    def setUp(self):
        self.driver = Browser.driver

    def dataset(self, name):
        return self.driver.execute_script(
            'return document.documentElement.dataset[arguments[0]] || null', name)

    def open(self, query='?time=12:00:00.00', site=None):
        self.driver.get((site or Browser.site) + query)
        wait_for(lambda: self.dataset('state') == 'ready', 'the page to load')

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def start(self, key=Keys.SPACE):
        self.keys(key)
        wait_for(lambda: self.dataset('graphics') == '1', 'the title on the canvas')

    def canvas(self):
        data, polls = self.driver.execute_script(CANVAS_RGB)
        return base64.b64decode(data), int(polls)

    def to_trading_screen(self):
        self.start()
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

    def test_title_then_day_one_equal_the_harness_pixel_for_pixel(self):
        self.open()
        # The start gesture is not the game's: the title is still waiting for its key.
        self.start(Keys.ENTER)
        time.sleep(0.4)
        rgb, polls = self.canvas()
        self.assertEqual(polls, 0)
        title = harness_shot('shot:s')
        self.assertTrue(rgb == title, 'title: ' + first_difference(rgb, title))

        self.keys(Keys.ENTER)
        # Past the ticker's first steps, so that they are compared too.
        wait_for(lambda: int(self.dataset('polls') or 0) > 50000, 'the ticker\'s steps')
        rgb, polls = self.canvas()
        # The same count of key polls gives the harness's ticker the same step: its shot comes
        # after the idle polls and one more.
        day1 = harness_shot('Enter poll:%d shot:s' % (polls - 1))
        self.assertTrue(rgb == day1, 'day 1 after %d polls: %s' % (
            polls, first_difference(rgb, day1)))

    def test_the_titles_falling_tone_is_the_harness_s_sample_for_sample(self):
        expected = harness_wav('')
        self.assertEqual(len(expected), 9600)  # 200 steps of 1 ms
        for kind in ['worklet', 'script-processor']:
            with self.subTest(kind):
                # ?bench=1 keeps a copy of every sample handed to the audio output.
                self.open('?time=12:00:00.00&bench=1&audio=' + kind)
                self.start()
                if self.dataset('audio') == 'none':
                    self.skipTest('this browser gave the page no audio output')
                self.assertEqual(self.dataset('audio'), kind)
                wait_for(lambda: self.driver.execute_script(
                    'return kotirStats.audio.reduce((n, b) => n + b.length, 0) >= arguments[0]',
                    len(expected)), 'the falling tone')
                played = [round(x * 32768) for block in self.driver.execute_script(
                    'return kotirStats.audio') for x in block]
                self.assertEqual(played[:len(expected)], expected)

    def test_the_picture_scales_by_whole_numbers_and_goes_fullscreen(self):
        self.open()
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
        self.open()
        self.to_trading_screen()
        self.keys(Keys.ESCAPE, '1', '5', Keys.ENTER)
        self.assert_canvas_becomes(harness_shot('Enter Esc 15 Enter shot:s'),
                                   'the order of 15 shares')

    def test_f2_closes_the_day(self):
        self.open()
        self.to_trading_screen()
        before, _ = self.canvas()
        self.keys(Keys.F2)
        expected = harness_shot('Enter F2 shot:s')
        self.assertNotEqual(mask_ticker(before), mask_ticker(expected))
        self.assert_canvas_becomes(expected, 'day 002')

    def test_the_browser_does_not_act_on_the_games_keys(self):
        self.open()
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
        self.open()
        self.to_trading_screen()
        self.keys(Keys.F10)
        # The results wait for a key.
        self.assertEqual(self.dataset('exit'), None)
        self.keys(Keys.SPACE)
        wait_for(lambda: self.dataset('exit') is not None, 'the end of the program')
        self.assertEqual(self.dataset('exit'), '0')
        self.assertTrue(self.driver.find_element('id', 'again').is_displayed())

    def test_ctrl_break_ends_the_program_with_255(self):
        self.open('?time=12:00:00.00&mute=1')
        self.to_trading_screen()
        self.assertEqual(self.dataset('audio'), 'none')
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys(Keys.PAUSE).key_up(
            Keys.CONTROL).perform()
        wait_for(lambda: self.dataset('exit') is not None, 'the end of the program')
        self.assertEqual(self.dataset('exit'), '255')

    def test_the_page_installs_as_an_app_and_plays_offline_once_loaded(self):
        site = web_browser.Site(ARGS.site)
        try:
            self.open(site=site.url)
            self.driver.set_script_timeout(WAIT_S)
            self.assertTrue(self.driver.execute_async_script(
                'navigator.serviceWorker.ready.then(() => arguments[0](true))'))
            errors = self.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})
            self.assertEqual(errors.get('installabilityErrors'), [])
        finally:
            site.close()
        # The server is gone: everything comes from what the service worker kept.
        self.open(site=site.url)
        self.to_trading_screen()
        self.assert_canvas_becomes(harness_shot('Enter shot:s'), 'day 1 offline')

    def test_the_recording_of_a_game_replays_in_the_harness_and_through_play(self):
        self.open()
        self.to_trading_screen()
        self.assertTrue(self.driver.find_element('id', 'download').is_displayed())
        for key in (Keys.ESCAPE, '3', Keys.ENTER, Keys.F2, Keys.TAB, Keys.ESCAPE, '2', Keys.ENTER,
                    Keys.F10):
            self.keys(key)
            time.sleep(0.2)
        work = tempfile.mkdtemp(prefix='kotir-web-recording-')
        try:
            shutil.copy(os.path.join(ARGS.site, 'Kotir.PCX'), work)

            def harness(*args, code=0):
                run = subprocess.run([ARGS.replay] + list(args), cwd=work,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(run.returncode, code, run.stderr.decode(errors='replace'))

            # What the download buttons give, as the results wait for their key: the harness
            # shows the very same screen, ticker and all.
            cut = self.driver.execute_script('return window.kotirRecording()')
            self.assertNotIn('\nend ', cut)
            body = [line.rsplit(' ~', 1)[0] for line in cut.split('\n')[1:] if line]
            with open(os.path.join(work, 'results.txt'), 'w', encoding='utf-8') as f:
                f.write('\n'.join(body + ['shot:s']) + '\n')
            harness('--script', 'results.txt', '--shots', work, code=3)
            self.assert_canvas_becomes(read_png_rgb(os.path.join(work, 's.png')),
                                       'the results as the harness shows them', masked=False)

            self.keys(Keys.SPACE)
            wait_for(lambda: self.dataset('exit') is not None, 'the end of the program')
            self.assertEqual(self.dataset('exit'), '0')
            self.assertTrue(self.driver.find_element('id', 'download-ended').is_displayed())
            text = self.driver.execute_script('return window.kotirRecording()')
            lines = text.split('\n')
            self.assertTrue(lines[0].startswith('kotir-recording 1 '), lines[0])
            self.assertTrue(lines[-2].startswith('end '), lines[-2])
            with open(os.path.join(work, 'game.rec'), 'w', encoding='utf-8') as f:
                f.write(text)
            harness('--script', 'game.rec')

            # ?play= replays it in the page to the same end; a cut one as far as it goes, where
            # the player takes over; a damaged one is refused.
            played = os.path.join(work, 'site')
            shutil.copytree(ARGS.site, played)
            shutil.copy(os.path.join(work, 'game.rec'), played)
            with open(os.path.join(played, 'cut.rec'), 'w', encoding='utf-8') as f:
                f.write(cut)
            with open(os.path.join(played, 'damaged.rec'), 'w', encoding='utf-8') as f:
                f.write(text.replace('F10 ~', 'F9 ~', 1))
            site = web_browser.Site(played)
            try:
                self.open('?play=game.rec', site=site.url)
                self.keys(Keys.SPACE)
                wait_for(lambda: self.dataset('exit') is not None, 'the end of the replay')
                self.assertEqual(self.dataset('exit'), '0')
                self.open('?play=cut.rec', site=site.url)
                self.keys(Keys.SPACE)
                self.assert_canvas_becomes(read_png_rgb(os.path.join(work, 's.png')),
                                           'the cut replay\'s results', masked=False)
                self.assertEqual(self.dataset('exit'), None)
                # Past the replay's pause at a key wait, where a key would only speed it up.
                time.sleep(1)
                self.keys(Keys.SPACE)
                wait_for(lambda: self.dataset('exit') is not None, 'the player\'s end')
                self.assertEqual(self.dataset('exit'), '0')
                # The program's message in the page's language, from the same catalogue as the
                # window program's.
                refusals = (
                    ('en', 'kotir: refused: /play.rec: line ', 'the check does not match'),
                    ('ru', 'kotir: отвергнуто: /play.rec: строка ', 'контрольная сумма не сходится'))
                for lang, refused, why in refusals:
                    self.open('?lang=' + lang + '&play=damaged.rec', site=site.url)
                    self.keys(Keys.SPACE)
                    wait_for(lambda: self.dataset('exit') is not None, 'the refusal')
                    self.assertEqual(self.dataset('exit'), '2')
                    console = self.driver.find_element('id', 'console').text
                    self.assertIn(refused, console)
                    self.assertIn(why, console)
            finally:
                site.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_without_the_picture_the_kit_reports_and_the_game_goes_on(self):
        self.open(site=Browser.bare_site)
        self.keys(Keys.SPACE)
        text = wait_for(lambda: self.driver.find_element('id', 'console').text.strip() or None,
                        'the kit\'s lines in the text panel')
        self.assertIn('pcxGetFilePalette error: -1', text)
        self.assertIn('pcxFileDisplay error: -1', text)
        self.keys(Keys.ENTER)
        self.assert_canvas_becomes(harness_shot('Enter shot:s', with_picture=False),
                                   'the trading screen without the title picture')


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    parser.add_argument('--replay', required=True)
    parser.add_argument('--chromium')
    parser.add_argument('--chromedriver')
    ARGS, rest = parser.parse_known_args()
    ARGS.site, ARGS.replay = os.path.abspath(ARGS.site), os.path.abspath(ARGS.replay)
    # A hang anywhere fails the run rather than holding the test command.
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError('web tests hung')))
    signal.alarm(200)

    work = tempfile.mkdtemp(prefix='kotir-web-tests-')
    bare = os.path.join(work, 'site')
    shutil.copytree(ARGS.site, bare, ignore=shutil.ignore_patterns('Kotir.PCX'))
    profile = os.path.join(work, 'profile')
    os.mkdir(profile)
    sites = []
    driver = None
    try:
        driver, why = web_browser.start_browser(profile, ARGS.chromium, ARGS.chromedriver)
        if driver is None:
            print('SKIPPED: ' + why)
            return SKIPPED
        Browser.driver = driver
        Browser.site = web_browser.Site(ARGS.site)
        Browser.bare_site = web_browser.Site(bare)
        sites = [Browser.site, Browser.bare_site]
        Browser.site, Browser.bare_site = Browser.site.url, Browser.bare_site.url
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        result = program.result
        print('%d passed, %d failed' % (result.testsRun - len(result.failures) - len(result.errors),
                                        len(result.failures) + len(result.errors)))
        return 0 if result.wasSuccessful() else 1
    finally:
        if driver is not None:
            driver.quit()
        for site in sites:
            site.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
