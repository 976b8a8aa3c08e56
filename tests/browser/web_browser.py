"""Headless Chromium and a loopback server for the site, for the browser tests and the web
benchmark (bench/web_bench.py); and the one way the browser tests drive the page and compare
its canvas with the replay harness's pictures (PageTest, run_tests)."""

import argparse
import base64
import functools
import http.server
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Site:
    """A static server for one folder on a free loopback port, in a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.server.daemon_threads = True
        self.url = 'http://127.0.0.1:%d/' % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def find_program(explicit, names, env):
    if explicit:
        return explicit
    if os.environ.get(env):
        return os.environ[env]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def start_browser(profile, chromium=None, chromedriver=None, window='1000,800',
                  sound_needs_gesture=False, page_events=False):
    """(driver, None), or (None, why) when Chromium cannot be started at all. With
    sound_needs_gesture, sound starts only as a player's gesture allows it; with page_events,
    the page's DevTools events (the dialogs it opens among them) are logged for
    page_events_since."""
    chromium = find_program(chromium, ['chromium', 'chromium-browser', 'google-chrome'],
                            'KOTIR_CHROMIUM')
    chromedriver = find_program(chromedriver, ['chromedriver'], 'KOTIR_CHROMEDRIVER')
    if not chromium or not chromedriver:
        return None, 'no chromium or chromedriver on PATH (or in KOTIR_CHROMIUM, KOTIR_CHROMEDRIVER)'
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--user-data-dir=' + profile, '--window-size=' + window]:
        options.add_argument(arg)
    if not sound_needs_gesture:
        # The speaker must run as for a player who pressed a key; the start gesture is still a
        # real key event.
        options.add_argument('--autoplay-policy=no-user-gesture-required')
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    if page_events:
        options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
    try:
        return webdriver.Chrome(service=Service(chromedriver), options=options), None
    except WebDriverException as e:
        return None, 'chromium does not start: %s' % str(e).strip().splitlines()[0]


WAIT_S = 20


def page_events_since(driver, method):
    """The parameters of the DevTools events `method` logged since the last call, of a browser
    started with page_events."""
    found = []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message.get('method') == method:
            found.append(message.get('params', {}))
    return found


def wait_for(condition, what, timeout=WAIT_S):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.05)


def kept_keys(driver):
    """The recording of the game being played as the page has kept it, once that holds every
    key of the recording as it stands (the ticker's polls after the last key may be a line
    ahead of it); None before."""
    kept, text = driver.execute_script('return [kotirHooks.kept, kotirHooks.recording()]')
    if not kept or not text:
        return None
    data, at, keys_end = text.encode(), 0, 0
    for line in data.splitlines(True):
        at += len(line)
        if not re.match(rb'poll:[0-9]+ ~', line):
            keys_end = at
    return data[:kept['length']].decode() if kept['length'] >= keys_end else None


def emulate_screen(driver, width, height, scale=1, touch=False):
    """A viewport of width x height CSS pixels at `scale` device pixels each; with touch, a
    phone's or tablet's: mobile, touch events, and no mouse."""
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': height, 'deviceScaleFactor': scale, 'mobile': touch})
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                           {'enabled': touch, 'maxTouchPoints': 5 if touch else 1})


def tap(driver, element):
    """A finger's touch at the middle of the element, as the touch screen reports it."""
    box = driver.execute_script(
        'const r = arguments[0].getBoundingClientRect(); '
        'return [r.left + r.width / 2, r.top + r.height / 2];', element)
    point = {'x': box[0], 'y': box[1], 'radiusX': 4, 'radiusY': 4, 'force': 1, 'id': 1}
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart',
                                                        'touchPoints': [point]})
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


# The page's kept games, as its database holds them, with the recordings as text.
READ_GAMES = '''
const done = arguments[arguments.length - 1];
const open = indexedDB.open('kotir-games', 1);
open.onupgradeneeded = () => open.result.createObjectStore('games', { keyPath: 'id' });
open.onerror = () => done(null);
open.onsuccess = () => {
  const db = open.result;
  const all = db.transaction('games').objectStore('games').getAll();
  all.onsuccess = () => {
    db.close();
    done(all.result.map((g) => ({ ...g, bytes: new TextDecoder().decode(g.bytes) })));
  };
};'''

# The page's downloads, caught rather than saved: the name and the text of each.
CATCH_DOWNLOADS = '''
window.caughtDownloads = [];
HTMLAnchorElement.prototype.click = function () {
  const name = this.download;
  fetch(this.href).then((r) => r.text()).then((text) => caughtDownloads.push([name, text]));
};'''

WIDTH, HEIGHT = 640, 480
# The help ticker's box: it moves with the count of key polls, which the harness matches only
# where a test gives it that count.
TICKER_BOX = (100, 60, 540, 90)  # x1, y1, x2, y2 inclusive
CANVAS_RGB = '''
const d = kotirHooks.picture().data;
let s = '';
for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
return [btoa(s), String(kotirHooks.stats.polls)];
'''


def mask_ticker(rgb):
    """The RGB picture with the ticker's box black."""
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


def read_png_rgb(path, size=(640, 480)):
    """The pixels of an 8-bit RGB PNG without interlacing, as the harness writes them."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert (depth, colour, interlace) == (8, 2, 0), path
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(3, stride):
                line[i] = (line[i] + line[i - 3]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - 3] if i >= 3 else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - 3] if i >= 3 else 0
                b, c = previous[i], previous[i - 3] if i >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        out[y * stride:(y + 1) * stride] = line
        previous = line
    assert (width, height) == size, path
    return bytes(out)


@functools.lru_cache(maxsize=None)
def harness_picture(replay, keys, pictures=(), language=None, time_of_day='12:00:00.00'):
    """The harness's screenshot at the end of `keys` (which end in shot:s), as RGB, given the
    title pictures at the paths `pictures`, in `language` (None for the harness's own)."""
    work = tempfile.mkdtemp(prefix='kotir-harness-')
    try:
        for picture in pictures:
            shutil.copy(picture, work)
        command = [replay, '--time', time_of_day, '--keys', keys, '--shots', work]
        if language:
            command += ['--lang', language]
        result = subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60)
        shot = os.path.join(work, 's.png')
        if not os.path.exists(shot):
            raise AssertionError('the harness made no screenshot for %r: %s' % (
                keys, (result.stdout + result.stderr).decode(errors='replace')))
        return read_png_rgb(shot)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def copy_site(args, name, leave_out=()):
    """A copy of the site in a new folder of this run's own, without the files `leave_out`."""
    folder = os.path.join(tempfile.mkdtemp(prefix=name + '-', dir=args.work), 'site')
    shutil.copytree(args.site, folder, ignore=shutil.ignore_patterns(*leave_out))
    return folder


class PageTest:
    """What the browser tests do with the page and the harness, for the test cases that mix it
    in. run_tests sets `driver`, `args` (the command line, and `work`: this run's own folder)
    and `site` (the address the site is served at)."""

    driver = None
    args = None
    site = None
    # The site's files the harness is given, and its language (None for its own).
    pictures = ('Kotir.PCX',)
    language = None

    def dataset(self, name):
        return self.driver.execute_script(
            'return document.documentElement.dataset[arguments[0]] || null', name)

    def polls(self):
        return int(self.driver.execute_script(
            'const s = window.kotirHooks && kotirHooks.stats; return s ? s.polls : 0'))

    def recording(self):
        return self.driver.execute_script('return kotirHooks.recording()')

    def open(self, url, timeout=WAIT_S, or_ended=False):
        """Loads `url` and waits for the page to be ready (or, with or_ended, to have ended)."""
        self.driver.get(url)
        if or_ended:
            return wait_for(lambda: self.dataset('state') in ('ready', 'ended'),
                            'the page to be ready (or ended)', timeout)
        return wait_for(lambda: self.dataset('state') == 'ready', 'the page to be ready', timeout)

    def open_game(self, query='?time=12:00:00.00'):
        return self.open(self.site + query)

    def close_first_help(self):
        """Closes the help that a first visit shows over the overlay's buttons, if it is shown."""
        close = self.driver.find_element('id', 'help-close')
        if close.is_displayed():
            close.click()
            wait_for(lambda: not close.is_displayed(), 'the help to close')

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def wait_for_title(self, what='the title on the canvas', timeout=WAIT_S):
        wait_for(lambda: self.dataset('graphics') == '1', what, timeout)

    def start(self, key=Keys.SPACE):
        self.keys(key)
        self.wait_for_title()

    def to_trading_screen(self):
        self.start()
        self.keys(Keys.ENTER)
        wait_for(lambda: self.polls() > 0, 'the trading screen')

    def wait_for_exit(self, what='the end of the program', timeout=WAIT_S):
        """The program's exit code, once it has ended."""
        return wait_for(lambda: self.dataset('exit'), what, timeout)

    def canvas(self):
        """The canvas as RGB, and the count of key polls it was read at."""
        data, polls = self.driver.execute_script(CANVAS_RGB)
        return base64.b64decode(data), int(polls)

    def assert_same_picture(self, rgb, expected, what):
        self.assertTrue(rgb == expected, '%s: %s' % (what, first_difference(rgb, expected)))

    def assert_canvas_becomes(self, expected, what, masked=True):
        """Waits for the canvas to show `expected` (outside the ticker's box, if masked)."""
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

    def assert_title_then_day_one(self):
        """With the title shown and its key not yet given: the title, then day 1 past the
        ticker's first steps (so that they are compared too), each the harness's to the pixel."""
        rgb, polls = self.canvas()
        self.assertEqual(polls, 0)
        self.assert_same_picture(rgb, self.harness_shot('shot:s'), 'title')
        self.keys(Keys.ENTER)
        wait_for(lambda: self.polls() > 50000, 'the ticker\'s steps')
        rgb, polls = self.canvas()
        # The same count of key polls gives the harness's ticker the same step: its shot comes
        # after the idle polls and one more.
        self.assert_same_picture(rgb, self.harness_shot('Enter poll:%d shot:s' % (polls - 1)),
                                 'day 1 after %d polls' % polls)

    def harness_shot(self, keys, pictures=None, language=None):
        """The harness's screenshot at the end of `keys` (which end in shot:s), day 1 at noon,
        given the site's files `pictures` (the test's own by default)."""
        pictures = self.pictures if pictures is None else pictures
        return harness_picture(self.args.replay, keys,
                               tuple(os.path.join(self.args.site, p) for p in pictures),
                               language or self.language)

    def harness_work(self):
        """This test's own folder for the harness, with the title picture; removed after it."""
        if not getattr(self, '_harness_work', None):
            self._harness_work = tempfile.mkdtemp(prefix='harness-', dir=self.args.work)
            self.addCleanup(shutil.rmtree, self._harness_work, True)
            shutil.copy(os.path.join(self.args.site, 'Kotir.PCX'), self._harness_work)
        return self._harness_work

    def harness(self, *args, code=0):
        """Runs the harness in harness_work() and checks its exit code; returns the folder."""
        work = self.harness_work()
        run = subprocess.run([self.args.replay] + list(args), cwd=work,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(run.returncode, code, run.stderr.decode(errors='replace'))
        return work

    def harness_picture_after(self, recording):
        """The harness's screen at the end of a recording cut where the results wait for their
        key: its keys, polls and all, run as a script, which runs out there (exit code 3)."""
        work = self.harness_work()
        body = [line.rsplit(' ~', 1)[0] for line in recording.split('\n')[1:] if line]
        with open(os.path.join(work, 'results.txt'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(body + ['shot:s']) + '\n')
        self.harness('--script', 'results.txt', '--shots', work, code=3)
        return read_png_rgb(os.path.join(work, 's.png'))

    def serve_copy(self, name, files=None, leave_out=()):
        """The address of a copy of the site with `files` (name: text) added, served until the
        test ends."""
        folder = copy_site(self.args, name, leave_out)
        for file, text in (files or {}).items():
            with open(os.path.join(folder, file), 'w', encoding='utf-8') as f:
                f.write(text)
        server = Site(folder)
        self.addCleanup(server.close)
        return server.url

    def wait_for_fault(self, what, timeout=WAIT_S):
        return wait_for(lambda: self.dataset('fault'), what + ': the page ending with a fault',
                        timeout)

    def fault_lines(self):
        """The fault's lines by language, and its detail line."""
        return self.driver.execute_script('''
            const box = document.getElementById('fault');
            const lines = {};
            for (const p of box.querySelectorAll('p[lang]')) lines[p.lang] = p.textContent;
            return [lines, box.hidden, box.querySelector('p.small').textContent];''')


def run_tests(description, setup=None, replay=True, hang_s=200, sound_needs_gesture=False,
              page_events=False):
    """Parses --site, --replay (unless `replay` is false), --chromium and --chromedriver,
    starts Chromium with a profile of its own, serves the site on a port of its own, and runs
    the unittest cases of __main__ with PageTest's driver, args and site set; setup(args) runs
    before them. A run longer than hang_s seconds fails. Returns the exit code: 77 (skipped)
    only when Chromium cannot be started. page_events: as start_browser's."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--site', required=True)
    if replay:
        parser.add_argument('--replay', required=True)
    parser.add_argument('--chromium')
    parser.add_argument('--chromedriver')
    args, rest = parser.parse_known_args()
    args.site = os.path.abspath(args.site)
    args.replay = os.path.abspath(args.replay) if replay else None
    # A hang anywhere fails the run rather than holding the test command.
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(TimeoutError('tests hung')))
    signal.alarm(hang_s)
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    args.work = tempfile.mkdtemp(prefix='kotir-%s-' % name)
    driver, site = None, None
    try:
        profile = os.path.join(args.work, 'profile')
        os.mkdir(profile)
        driver, why = start_browser(profile, args.chromium, args.chromedriver,
                                    sound_needs_gesture=sound_needs_gesture,
                                    page_events=page_events)
        if driver is None:
            print('SKIPPED: ' + why)
            return 77
        site = Site(args.site)
        PageTest.driver, PageTest.args, PageTest.site = driver, args, site.url
        if setup:
            setup(args)
        result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
        failed = len(result.failures) + len(result.errors)
        print('%d passed, %d failed' % (result.testsRun - failed, failed))
        return 0 if result.wasSuccessful() else 1
    finally:
        if driver is not None:
            driver.quit()
        if site is not None:
            site.close()
        shutil.rmtree(args.work, ignore_errors=True)
