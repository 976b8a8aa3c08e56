#!/usr/bin/env python3
"""The page against what a link or a server can do to it: endless, trickling and broken bodies,
recordings from other origins, a recording of a few megabytes, a program that aborts, and a
site rebuilt under a browser that has the old one cached.

Usage: web_faults_tests.py --site DIR --replay KOTIR_REPLAY [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import functools
import hashlib
import http.server
import os
import re
import sys
import threading
import time
import unittest

from selenium.webdriver.common.keys import Keys

import web_browser
from web_recording_file import program_version, recording_text

VERSION = None
TEN_DAYS_S = 10 * 86400


class Server:
    """A loopback server for one folder that logs every request, with a few odd bodies:
    /endless.rec never ends, /trickle.rec sends a byte every 0.2 s, /broken.rec promises more
    than it sends, /away.rec redirects to `away` (another origin); `refuse` lists paths that
    are answered 404."""

    def __init__(self, folder, away=None, cors=False, refuse=()):
        self.log = []
        self.stopping = threading.Event()
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                if cors:
                    self.send_header('Access-Control-Allow-Origin', '*')
                super().end_headers()

            def do_GET(self):
                server.log.append(self.path)
                path = self.path.split('?')[0]
                try:
                    if path in refuse:
                        self.send_error(404)
                    elif path == '/endless.rec':
                        self.stream(b'#' * 65535 + b'\n', 0, 1 << 40)
                    elif path == '/trickle.rec':
                        self.stream(b'#', 0.2, 1 << 40)
                    elif path == '/broken.rec':
                        self.send_response(200)
                        self.send_header('Content-Type', 'text/plain')
                        self.send_header('Content-Length', '100000')
                        self.end_headers()
                        self.wfile.write(b'kotir-rec')
                        self.wfile.flush()
                        self.close_connection = True
                    elif path == '/away.rec':
                        self.send_response(302)
                        self.send_header('Location', away + 'game.rec')
                        self.end_headers()
                    else:
                        super().do_GET()
                except (BrokenPipeError, ConnectionResetError):
                    pass

            def stream(self, chunk, pause_s, limit):
                self.send_response(200)
                self.send_header('Content-Type', 'text/plain')
                self.end_headers()
                sent = 0
                while sent < limit and not server.stopping.is_set():
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    sent += len(chunk)
                    if pause_s:
                        server.stopping.wait(pause_s)

        handler = functools.partial(Handler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.httpd.daemon_threads = True
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data.encode() if isinstance(data, str) else data)


def age_files(folder, age_s):
    then = time.time() - age_s
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (then, then))


class PageFaults(web_browser.PageTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = web_browser.copy_site(cls.args, 'faults')
        # A replay that runs as long as the test needs it: the title, then the arrows.
        write(cls.folder, 'game.rec', recording_text(VERSION, ['Enter'] + ['Up'] * 2000))
        # A valid recording of about 5.6 MB: 430,000 keys.
        write(cls.folder, 'big.rec', recording_text(VERSION, ['Enter'] + ['Up'] * 430000))
        # More than the page takes, and nothing a recording would hold.
        write(cls.folder, 'huge.rec', '#\n' * (5 << 20))
        away = web_browser.copy_site(cls.args, 'away')
        write(away, 'game.rec', recording_text(VERSION, ['Enter']))
        cls.away = Server(away, cors=True)
        cls.server = Server(cls.folder, away=cls.away.url)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.away.close()

    def tearDown(self):
        self.driver.get('about:blank')

    def with_limits(self, source):
        """Runs `source` in every page this test loads, before the page's own scripts."""
        script = self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                             {'source': source})
        self.addCleanup(self.driver.execute_cdp_cmd, 'Page.removeScriptToEvaluateOnNewDocument',
                        {'identifier': script['identifier']})

    def assert_fault(self, fault, what):
        self.assertEqual(self.wait_for_fault(what), fault, what)
        self.assertEqual(self.dataset('state'), 'ended', what)
        lines, hidden, _ = self.fault_lines()
        self.assertFalse(hidden, what)
        self.assertTrue(lines.get('ru') and lines.get('en'), '%s: %r' % (what, lines))

    def test_bodies_that_never_end_trickle_or_break_end_the_page_with_a_reason(self):
        # The time limit is the page's own; here it is short, so that the trickle reaches it.
        self.with_limits('window.kotirHooks = { limits: { fetchMs: 2000 } };')
        for name, fault in [('endless.rec', 'tooLarge'), ('trickle.rec', 'tooSlow'),
                            ('broken.rec', 'notFetched'), ('missing.rec', 'notFetched')]:
            with self.subTest(name):
                # Before any gesture: the page does not offer to start over a body still coming.
                self.open(self.server.url + '?play=' + name, or_ended=True)
                self.assert_fault(fault, name)
                # A key then starts nothing.
                self.keys(Keys.SPACE)
                self.assertEqual(self.dataset('graphics'), None, name)

    def test_play_takes_only_paths_on_the_site(self):
        data = base64.b64encode(recording_text(VERSION, ['Enter']).encode()).decode()
        away = self.away.url + 'game.rec'
        for address, fault in [(away, 'badAddress'),
                               (away.replace('http:', ''), 'badAddress'),
                               ('data:text/plain;base64,' + data, 'badAddress'),
                               ('javascript:alert(1)', 'badAddress'),
                               # same-origin to begin with, elsewhere after a redirect
                               ('away.rec', 'notFetched')]:
            with self.subTest(address[:40]):
                self.away.log.clear()
                self.open(self.server.url + '?play=' + address, or_ended=True)
                self.assert_fault(fault, address[:40])
                self.assertEqual(self.away.log, [], 'the other origin was asked')
        # A path on the site plays.
        self.open(self.server.url + '?play=game.rec')
        self.keys(Keys.SPACE)
        web_browser.wait_for(lambda: self.polls() > 0,
                             'the replay at the trading screen', 20)

    def test_a_recording_of_a_few_megabytes_replays(self):
        self.open(self.server.url + '?play=big.rec', timeout=60, or_ended=True)
        self.keys(Keys.SPACE)
        # Its first key leads to the trading screen, whose polls the page counts.
        web_browser.wait_for(lambda: self.dataset('fault') or self.polls() > 0,
                             'the replay of 430,000 keys at the trading screen', 60)
        self.assertEqual(self.dataset('fault'), None, self.fault_lines())
        self.assertEqual(self.dataset('state'), 'running')

    def test_what_the_page_cannot_hold_is_refused_before_the_program_starts(self):
        self.open(self.server.url + '?play=huge.rec', or_ended=True)
        self.assert_fault('tooLarge', 'huge.rec')

    def test_an_abort_of_the_program_ends_the_page_with_its_message(self):
        self.open(self.server.url + '?time=12:00:00.00')
        self.start()
        # What the runtime does when the program's memory cannot grow.
        self.driver.execute_script('try { abort("OOM"); } catch (e) {}')
        self.assert_fault('stopped', 'the abort')
        _, _, detail = self.fault_lines()
        self.assertIn('Aborted(OOM)', detail)


def rebuild(folder, mark):
    """What a rebuild does to the site: new page script and program, the names in index.html
    and the worker following their content, then every file given an old date."""
    renamed = {}
    for name, extra in [('kotir-page.js', ('\nwindow.kotirBuildMark = %r;\n' % mark).encode()),
                        # a custom section: the same program, other bytes
                        ('kotir.wasm', b'\x00' + bytes([len(mark) + 1, len(mark)]) + mark.encode())]:
        path = os.path.join(folder, name)
        with open(path, 'ab') as f:
            f.write(extra)
        with open(path, 'rb') as f:
            renamed[name] = hashlib.sha256(f.read()).hexdigest()[:16]
    for name in ['index.html', 'service-worker.js']:
        path = os.path.join(folder, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for file, version in renamed.items():
            text = re.sub(re.escape(file) + r'\?v=[0-9a-f]+', file + '?v=' + version, text)
        text = re.sub(r'data-build="[0-9a-f]*"', 'data-build="%s"' % mark.encode().hex(), text)
        text = re.sub(r"kBuild = '[0-9a-f]*'", "kBuild = '%s'" % mark.encode().hex(), text)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
    return renamed


class NewBuilds(web_browser.PageTest, unittest.TestCase):
    def tearDown(self):
        self.driver.get('about:blank')

    def worker_controls(self):
        self.driver.set_script_timeout(20)
        return self.driver.execute_async_script('''
            const done = arguments[0];
            if (!navigator.serviceWorker) return done(false);
            navigator.serviceWorker.ready.then(() => {
              if (navigator.serviceWorker.controller) return done(true);
              navigator.serviceWorker.addEventListener('controllerchange', () => done(true));
            });''')

    def test_a_rebuilt_site_runs_at_the_next_load(self):
        for with_worker in (True, False):
            with self.subTest('with the service worker' if with_worker else 'without it'):
                # Each case its own server, so its own origin: nothing of the other is cached.
                folder = web_browser.copy_site(self.args, 'rebuilt-%d' % with_worker)
                age_files(folder, TEN_DAYS_S)
                server = Server(folder, refuse=() if with_worker else ('/service-worker.js',))
                try:
                    self.open(server.url)
                    if with_worker:
                        self.assertTrue(self.worker_controls())
                    # A second load: what the browser (and the worker) keep is now in place.
                    self.open(server.url)
                    renamed = rebuild(folder, 'rebuilt')
                    age_files(folder, TEN_DAYS_S)
                    server.log.clear()
                    self.driver.get(server.url)
                    web_browser.wait_for(lambda: self.driver.execute_script(
                        'return window.kotirBuildMark') == 'rebuilt' and
                        self.dataset('state') == 'ready', 'the new build\'s page', 20)
                    self.assertIn('/kotir.wasm?v=' + renamed['kotir.wasm'], server.log)
                    self.keys(Keys.SPACE)
                    self.wait_for_title('the new build\'s program on the canvas')
                finally:
                    server.close()

    def test_the_worker_keeps_only_the_sites_files(self):
        folder = web_browser.copy_site(self.args, 'kept')
        write(folder, 'game.rec', recording_text(VERSION, ['Enter']))
        server = Server(folder)
        try:
            self.open(server.url + 'index.html?play=game.rec')
            self.assertTrue(self.worker_controls())
            for query in ['index.html?play=game.rec', '?play=game.rec&time=10:00:00.00',
                          'index.html?play=game.rec&mute=1']:
                self.open(server.url + query)
            self.driver.set_script_timeout(20)
            kept = self.driver.execute_async_script('''
                const done = arguments[0];
                caches.keys().then((names) => Promise.all(names.map((name) =>
                  caches.open(name).then((c) => c.keys()).then((rs) => rs.map((r) => r.url)))))
                  .then((lists) => done([].concat(...lists)));''')
            site = set(os.listdir(self.args.site)) | {''}
            for url in kept:
                self.assertTrue(url.startswith(server.url), url)
                self.assertIn(url[len(server.url):], site, 'the worker kept ' + url)
            self.assertIn(server.url + 'kotir.wasm', kept)
        finally:
            server.close()


def setup(args):
    global VERSION
    VERSION = program_version(args.replay)


if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, setup, hang_s=400))
