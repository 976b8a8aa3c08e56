"""Headless Chromium and a loopback server for the site, for the browser tests and the web
benchmark (bench/web_bench.py)."""

import functools
import http.server
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service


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
                  sound_needs_gesture=False):
    """(driver, None), or (None, why) when Chromium cannot be started at all. With
    sound_needs_gesture, sound starts only as a player's gesture allows it."""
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
    try:
        return webdriver.Chrome(service=Service(chromedriver), options=options), None
    except WebDriverException as e:
        return None, 'chromium does not start: %s' % str(e).strip().splitlines()[0]


def wait_for(condition, what, timeout):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.05)


class PageTest:
    """What the browser tests of the page do with it, for the test cases that mix it in
    (`driver` is set by run_tests)."""

    driver = None

    def dataset(self, name):
        return self.driver.execute_script(
            'return document.documentElement.dataset[arguments[0]] || null', name)

    def open(self, url, state='ready', timeout=20):
        self.driver.get(url)
        return wait_for(lambda: self.dataset('state') == state or self.dataset('state') == 'ended',
                        'the page to be %s (or ended)' % state, timeout)

    def keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(*keys).perform()

    def wait_for_fault(self, what, timeout=20):
        return wait_for(lambda: self.dataset('fault'), what + ': the page ending with a fault',
                        timeout)

    def fault_lines(self):
        """The fault's lines by language, and its detail line."""
        return self.driver.execute_script('''
            const box = document.getElementById('fault');
            const lines = {};
            for (const p of box.querySelectorAll('p[lang]')) lines[p.lang] = p.textContent;
            return [lines, box.hidden, box.querySelector('p.small').textContent];''')


def run_tests(description, setup=None):
    """Parses --site, --replay, --chromium and --chromedriver, starts Chromium with a profile of
    its own and runs the unittest cases of __main__ with PageTest.driver set; setup(args) runs
    before them. Returns the exit code: 77 (skipped) only when Chromium cannot be started."""
    import argparse
    import sys
    import tempfile
    import unittest
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--site', required=True)
    parser.add_argument('--replay', required=True)
    parser.add_argument('--chromium')
    parser.add_argument('--chromedriver')
    args, rest = parser.parse_known_args()
    args.site, args.replay = os.path.abspath(args.site), os.path.abspath(args.replay)
    work = tempfile.mkdtemp(prefix='kotir-web-tests-')
    args.work = work
    driver = None
    try:
        profile = os.path.join(work, 'profile')
        os.mkdir(profile)
        driver, why = start_browser(profile, args.chromium, args.chromedriver)
        if driver is None:
            print('SKIPPED: ' + why)
            return 77
        PageTest.driver = driver
        if setup:
            setup(args)
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        if driver is not None:
            driver.quit()
        shutil.rmtree(work, ignore_errors=True)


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


def harness_picture(replay, picture, keys, time_of_day='12:00:00.00'):
    """The harness's screenshot at the end of `keys` (which end in shot:s), as RGB, with the
    title picture at `picture` (None for none)."""
    work = tempfile.mkdtemp(prefix='kotir-harness-')
    try:
        if picture:
            shutil.copy(picture, work)
        result = subprocess.run(
            [replay, '--time', time_of_day, '--keys', keys, '--shots', work],
            cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        shot = os.path.join(work, 's.png')
        if not os.path.exists(shot):
            raise AssertionError('the harness made no screenshot for %r: %s' % (
                keys, (result.stdout + result.stderr).decode(errors='replace')))
        return read_png_rgb(shot)
    finally:
        shutil.rmtree(work, ignore_errors=True)
