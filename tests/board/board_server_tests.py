#!/usr/bin/env python3
"""kotir-board over HTTP, on SQLite or on a PostgreSQL server of the test's own.

Games are made by the harness (kotir-replay --script with a --daily line, --record), and the
board must keep each with the result the harness's own replay reached. Exit code 77: skipped.
"""
import argparse
import atexit
import http.client
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'browser'))

from web_recording_file import checked_lines  # noqa: E402

ARGS = None
TODAY = '2027-01-03'
PG_BIN = '/usr/lib/postgresql/15/bin'


def reseal(text):
    """A recording's line checks made again, as a forger would after changing a line."""
    return checked_lines(line[:line.rindex(' ~')] for line in text.rstrip('\n').split('\n'))


class Work:
    """The test's own folder, the title pictures in it, and the games it makes."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix='kotir-board-')
        atexit.register(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o755)
        for name in ('Kotir.PCX', 'Kotir-en.PCX'):
            shutil.copy(os.path.join(ARGS.build, name), self.dir)
        self.count = 0

    def play(self, keys, date=TODAY, daily=True):
        """A recording of `keys` and the harness's last state."""
        self.count += 1
        script = os.path.join(self.dir, 'game%d.txt' % self.count)
        record = os.path.join(self.dir, 'game%d.rec' % self.count)
        log = os.path.join(self.dir, 'game%d.jsonl' % self.count)
        with open(script, 'w', encoding='utf-8') as f:
            f.write(('--daily %s\n' % date if daily else '--time 10:20:30.40\n') + keys + '\n')
        subprocess.run([ARGS.replay, '--script', script, '--record', record, '--log', log],
                       cwd=self.dir, check=True, stdout=subprocess.DEVNULL, timeout=60)
        with open(record, encoding='utf-8') as f:
            text = f.read()
        return text, self.replayed(text)

    def replayed(self, text):
        path = os.path.join(self.dir, 'check.rec')
        log = os.path.join(self.dir, 'check.jsonl')
        for p in (path, log):
            if os.path.exists(p):
                os.remove(p)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        subprocess.run([ARGS.replay, '--script', path, '--log', log], cwd=self.dir,
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
        with open(log, encoding='utf-8') as f:
            return json.loads(f.read().strip().split('\n')[-1])


def read_answer(sock):
    """What the board says on `sock` until it closes it (it does after an answer)."""
    answer = b''
    try:
        while True:
            got = sock.recv(65536)
            if not got:
                return answer
            answer += got
    except OSError:
        return answer


def traded_keys(days):
    keys = ['Space']
    for day in range(days):
        keys.append([' Esc 20 Enter F2', ' Down Esc 10 Enter F2', ' F2'][day % 3])
    return ''.join(keys) + ' F10 Space'


class Postgres:
    """A PostgreSQL server in a folder of its own, on its own unix socket only."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, 'pg')
        os.mkdir(self.folder)
        run_as = []
        if os.geteuid() == 0:
            # The server refuses to run as root.
            shutil.chown(self.folder, 'nobody', 'nogroup')
            run_as = ['runuser', '-u', 'nobody', '--']
        self.run_as = run_as
        data = os.path.join(self.folder, 'data')
        subprocess.run(run_as + [PG_BIN + '/initdb', '-D', data, '-A', 'trust', '-U', 'board',
                                 '--no-sync'], check=True, stdout=subprocess.DEVNULL, timeout=120)
        subprocess.run(run_as + [PG_BIN + '/pg_ctl', '-D', data, '-w', '-t', '60', '-l',
                                 os.path.join(self.folder, 'log.txt'), '-o',
                                 "-k %s -c listen_addresses='' -p 5432 -c fsync=off" % self.folder,
                                 'start'], check=True, stdout=subprocess.DEVNULL, timeout=90)
        self.data = data
        self.url = 'postgresql://board@/postgres?host=%s&port=5432' % urllib.parse.quote(
            self.folder, safe='')

    def stop(self):
        subprocess.run(self.run_as + [PG_BIN + '/pg_ctl', '-D', self.data, '-m', 'fast', '-w',
                                      'stop'], stdout=subprocess.DEVNULL, timeout=60)


class Board:
    """A kotir-board on a port of its own, and requests to it."""

    def __init__(self, work, *extra):
        store = ['--database', STORE.url] if STORE else ['--data', os.path.join(work.dir, 'data')]
        self.errors_path = os.path.join(work.dir, 'board-err-%d.txt' % id(self))
        self.errors = open(self.errors_path, 'w', encoding='utf-8')
        self.process = subprocess.Popen(
            [ARGS.board, '--port', '0', '--today', TODAY] + store + list(extra),
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        line = self.process.stdout.readline()
        if 'serving on' not in line:
            raise RuntimeError('the board did not start: %r' % line)
        self.port = int(line.rsplit(':', 1)[1])

    def stop(self):
        self.process.terminate()
        code = self.process.wait(timeout=30)
        self.process.stdout.close()
        self.errors.close()
        # A stop is clean: exit code 0, and nothing a sanitizer found on the way out.
        if code != 0:
            with open(self.errors_path, encoding='utf-8', errors='replace') as f:
                raise RuntimeError('kotir-board ended with %d: %s' % (code, f.read()[-3000:]))

    def request(self, method, path, body=None, headers=None):
        conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=60)
        try:
            headers = headers or {}
            conn.request(method, path, body=body, headers=headers,
                         encode_chunked='Transfer-Encoding' in headers)
            res = conn.getresponse()
            return res.status, res.getheader('Content-Type'), res.read()
        finally:
            conn.close()

    def send(self, text, name='Ann'):
        status, _, body = self.request('POST', '/api/games?name=' + urllib.parse.quote(name),
                                       text.encode('utf-8'))
        return status, json.loads(body)

    def memory_kb(self):
        with open('/proc/%d/status' % self.process.pid, encoding='ascii') as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
        return 0


STORE = None


class BoardServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Work()
        cls.board = Board(cls.work, '--rate', '0')

    @classmethod
    def tearDownClass(cls):
        cls.board.stop()

    def test_honest_games_are_kept_with_the_harness_results_and_ranked(self):
        sent = []
        for days, name in ((1, 'Ann'), (9, 'Bob'), (40, 'Cy')):
            text, last = self.work.play(traded_keys(days))
            status, kept = self.board.send(text, name)
            self.assertEqual(status, 201, kept)
            self.assertEqual((kept['days'], kept['balance'], kept['profit']),
                             (last['DaysPlayed'], last['Balance'], last['Profit']))
            self.assertEqual((kept['date'], kept['name'], kept['ranked']), (TODAY, name, True))
            sent.append((kept, text))
        # A name's second game of the day is kept, unranked.
        text, _ = self.work.play(traded_keys(2))
        status, second = self.board.send(text, 'Ann')
        self.assertEqual(status, 201, second)
        self.assertEqual((second['ranked'], second['rank']), (False, None))

        status, kind, body = self.board.request('GET', '/api/days/' + TODAY)
        self.assertEqual(status, 200)
        self.assertIn('application/json', kind)
        games = json.loads(body)['games']
        names = [g['name'] for g in games if g['name'] in ('Ann', 'Bob', 'Cy')]
        balances = [g['balance'] for g in games]
        self.assertEqual(balances, sorted(balances, reverse=True))
        self.assertEqual(sorted(names), ['Ann', 'Bob', 'Cy'])
        self.assertNotIn(second['id'], [g['id'] for g in games])
        for kept, text in sent:
            status, kind, body = self.board.request('GET', '/api/games/%s.rec' % kept['id'])
            self.assertEqual((status, body.decode('utf-8')), (200, text))
            self.assertEqual(kind, 'text/plain; charset=utf-8')
        status, _, page = self.board.request('GET', '/days/' + TODAY)
        self.assertEqual(status, 200)
        self.assertIn(('/?play=/api/games/%s.rec' % sent[0][0]['id']).encode(), page)

    def test_a_forged_game_is_kept_only_with_the_result_its_keys_give(self):
        text, last = self.work.play(traded_keys(7))
        forged = text.replace('\n2 ~', '\n9 ~', 1)
        self.assertNotEqual(forged, text)
        forged = reseal(forged)
        truth = self.work.replayed(forged)
        self.assertNotEqual(truth['Balance'], last['Balance'])
        status, kept = self.board.send(forged, 'Forger')
        self.assertEqual(status, 201, kept)
        self.assertEqual((kept['days'], kept['balance'], kept['profit']),
                         (truth['DaysPlayed'], truth['Balance'], truth['Profit']))

    def test_refusals_say_why_with_their_code_and_status(self):
        honest, _ = self.work.play(traded_keys(11))
        plain, _ = self.work.play(traded_keys(2), daily=False)
        closed, _ = self.work.play(traded_keys(2), date='2026-12-31')
        not_open, _ = self.work.play(traded_keys(2), date='2027-01-05')
        other_version = reseal(honest.replace(honest.split()[2], '0.9.9', 1))
        no_results = reseal(honest.replace('F10 ~', 'F2 ~', 1))
        start = honest.index('Space')
        steps = reseal(honest[:start] + 'poll:67200000001 ~0\n' + honest[start:])
        cases = [
            ('a changed byte', honest.replace('Space', 'Spade', 1), 'Ann', 400, 'damaged'),
            ('no recording', 'Space F10 Space\n', 'Ann', 400, 'damaged'),
            ('another version', other_version, 'Ann', 400, 'version'),
            ('no daily market', plain, 'Ann', 400, 'not-daily'),
            ('a closed day', closed, 'Ann', 410, 'closed'),
            ('a day not open', not_open, 'Ann', 425, 'not-open'),
            ('cut', honest[:honest.rindex('end ')], 'Ann', 400, 'unfinished'),
            ('no results', no_results, 'Ann', 400, 'unfinished'),
            ('past the steps', steps, 'Ann', 400, 'steps'),
            ('no name', honest, '', 400, 'name'),
            ('a long name', honest, 'x' * 25, 400, 'name'),
            ('a control in the name', honest, 'a\x1b[2Jb', 400, 'name'),
        ]
        for what, text, name, status, code in cases:
            with self.subTest(what):
                got, body = self.board.send(text, name)
                self.assertEqual((got, body['code']), (status, code), body)
                self.assertTrue(body['error'])
        status, kept = self.board.send(honest, 'Ann')
        self.assertEqual(status, 201, kept)
        status, body = self.board.send(honest, 'Bob')
        self.assertEqual((status, body['code']), (409, 'copy'))
        status, _, body = self.board.request('GET', '/api/days/2027-02-30')
        self.assertEqual(status, 400)

    def test_a_body_over_8_mb_is_refused_whether_its_length_is_said_or_not(self):
        big = b'#' * ((8 << 20) + 1)
        status, _, body = self.board.request('POST', '/api/games?name=Big', big)
        self.assertEqual((status, json.loads(body)['code']), (413, 'too-large'))

        def chunks():
            for _ in range(9):
                yield b'#' * (1 << 20)
        status, _, body = self.board.request('POST', '/api/games?name=Big', chunks(),
                                             {'Transfer-Encoding': 'chunked'})
        self.assertEqual((status, json.loads(body)['code']), (413, 'too-large'))

    def test_bodies_read_at_once_have_a_budget_of_eight_full_ones(self):
        most = b'#' * (15 << 19)  # 7.5 MB: nine of them pass the budget
        socks = []
        try:
            for _ in range(9):
                sock = socket.create_connection(('127.0.0.1', self.board.port), timeout=30)
                socks.append(sock)
                sock.sendall(b'POST /api/games?name=Heavy HTTP/1.1\r\nHost: x\r\n'
                             b'Content-Length: %d\r\n\r\n' % (8 << 20))
                try:
                    sock.sendall(most)
                except OSError:
                    pass
            # One of them passes the budget while the others hold theirs (which one, the order
            # the board reads them in says), and is answered at once.
            ready, _, _ = select.select(socks, [], [], 15)
            answers = [read_answer(sock) for sock in ready]
            self.assertTrue([a for a in answers if a.startswith(b'HTTP/1.1 503') and
                             b'"code":"busy"' in a], answers)
        finally:
            for sock in socks:
                sock.close()

    def test_names_are_kept_as_given_and_shown_as_text(self):
        names = ['"quoted" \'too\'', '<script>alert(1)</script', "x'); DROP TABLE games;--",
                 '\u202eevil\u200f name', 'Котировальщик \U0001f600']
        for i, name in enumerate(names):
            text, _ = self.work.play(traded_keys(20 + i))
            status, kept = self.board.send(text, name)
            self.assertEqual(status, 201, kept)
            self.assertEqual(kept['name'], name)
        _, _, body = self.board.request('GET', '/api/days/' + TODAY)
        self.assertNotIn(b'<', body)
        self.assertNotIn('\u202e'.encode(), body)
        shown = [g['name'] for g in json.loads(body)['games']]
        for name in names:
            self.assertIn(name, shown)
        _, _, page = self.board.request('GET', '/days/' + TODAY)
        page = page.decode('utf-8')
        self.assertNotIn('<script', page)
        self.assertIn('&lt;script&gt;alert(1)&lt;/script', page)
        self.assertIn('<bdi>\u202eevil\u200f name</bdi>', page)
        self.assertIn('&quot;quoted&quot; &#39;too&#39;', page)

    def test_a_body_that_never_ends_is_cut_off(self):
        sock = socket.create_connection(('127.0.0.1', self.board.port), timeout=30)
        sock.sendall(b'POST /api/games?name=Endless HTTP/1.1\r\nHost: x\r\n'
                     b'Transfer-Encoding: chunked\r\n\r\n')
        chunk = b'10000\r\n' + b'#' * 0x10000 + b'\r\n'
        sent, answer = 0, b''
        # Bounded: the board reads no more than its limit, answers and closes.
        while sent < (1 << 30):
            try:
                sock.sendall(chunk)
            except OSError:
                break
            sent += len(chunk)
            if select.select([sock], [], [], 0)[0]:
                answer = sock.recv(4096)
                break
        sock.close()
        # Its 8 MB, what the sockets' buffers hold, and what comes while it answers.
        self.assertLess(sent, 256 << 20, 'the board read on past its limit')
        if answer:
            self.assertTrue(answer.startswith(b'HTTP/1.1 413'), answer)

    def test_a_thousand_games_from_fifty_clients_are_each_kept_once(self):
        text, last = self.work.play(traded_keys(5))
        start = text.index('Space')
        head, tail = text[:start], text[start:]
        # The same game waited for differently: a thousand recordings, one result.
        games = [reseal(head + 'poll:%d ~0\n' % (i + 1) + tail) for i in range(1000)]
        truth = self.work.replayed(games[0])
        self.assertEqual(truth['Balance'], last['Balance'])

        def send(i):
            return self.board.send(games[i], 'client%02d' % (i % 50))

        with ThreadPoolExecutor(max_workers=50) as pool:
            results = list(pool.map(send, range(1000)))
        self.assertEqual([s for s, _ in results], [201] * 1000, [b for s, b in results
                                                                  if s != 201][:3])
        ids = {body['id'] for _, body in results}
        self.assertEqual(len(ids), 1000)
        for _, body in results:
            self.assertEqual((body['days'], body['balance']), (truth['DaysPlayed'],
                                                               truth['Balance']))
        ranked = [body for _, body in results if body['ranked']]
        self.assertEqual(sorted(b['name'] for b in ranked), ['client%02d' % i for i in range(50)])
        # Sent again, all at once: every one a copy.
        with ThreadPoolExecutor(max_workers=50) as pool:
            again = list(pool.map(send, range(0, 1000, 10)))
        self.assertEqual({(s, b['code']) for s, b in again}, {(409, 'copy')})
        for i in (0, 499, 999):
            status, _, body = self.board.request('GET', '/api/games/%s.rec' % results[i][1]['id'])
            self.assertEqual((status, body.decode('utf-8')), (200, games[i]))
        print('board VmHWM after 1,000 submissions: %d kB' % self.board.memory_kb(),
              file=sys.stderr)


class BoardLimits(unittest.TestCase):
    def test_an_address_past_its_rate_is_refused_and_a_proxy_names_its_senders(self):
        work = Work()
        board = Board(work, '--rate', '2', '--trusted-proxy', '127.0.0.1')
        try:
            text, _ = work.play(traded_keys(31))
            for sender, expected in (('10.0.0.1', 201), ('10.0.0.1', 409), ('10.0.0.1', 429),
                                     ('10.0.0.2', 409)):
                status, _, body = board.request(
                    'POST', '/api/games?name=Rater', text.encode(),
                    {'X-Forwarded-For': 'forged, ' + sender})
                self.assertEqual(status, expected, body)
            status, _, body = board.request('POST', '/api/games?name=Rater', text.encode())
            self.assertEqual(status, 409, body)
        finally:
            board.stop()
        # From an address no one named a proxy, the header is the sender's own word: ignored.
        board = Board(work, '--rate', '1')
        try:
            statuses = [board.request('POST', '/api/games?name=Rater', text.encode(),
                                      {'X-Forwarded-For': sender})[0]
                        for sender in ('10.0.0.3', '10.0.0.4')]
            self.assertEqual(statuses, [409, 429])
        finally:
            board.stop()

    def test_a_sender_of_a_byte_a_second_is_cut_off_at_the_deadline(self):
        # A board of its own with a short deadline: a loaded machine may keep the other tests'
        # clients longer than that between their connecting and their sending.
        board = Board(Work(), '--deadline', '3')
        self.addCleanup(board.stop)
        sock = socket.create_connection(('127.0.0.1', board.port), timeout=30)
        started = time.monotonic()
        closed = False
        # Thirty bytes, a second each: ten times the board's deadline, and never a whole request.
        for byte in b'POST /api/games?name=Slow HTTP/1.1\r\n'[:30]:
            try:
                sock.sendall(bytes([byte]))
                sock.settimeout(1)
                if sock.recv(1024) == b'':
                    closed = True
                    break
            except socket.timeout:
                continue
            except OSError:
                closed = True
                break
        sock.close()
        self.assertTrue(closed, 'still connected after %.0f s' % (time.monotonic() - started))

    def test_the_site_and_the_board_share_one_origin(self):
        work = Work()
        site = os.path.join(work.dir, 'site')
        os.mkdir(site)
        with open(os.path.join(site, 'index.html'), 'w', encoding='utf-8') as f:
            f.write('<!DOCTYPE html><title>the page</title>')
        for name in ('manifest.webmanifest', 'Kotir.PCX'):
            with open(os.path.join(site, name), 'w', encoding='utf-8') as f:
                f.write('{}')
        board = Board(work, '--site', site)
        try:
            status, kind, body = board.request('GET', '/')
            self.assertEqual((status, body), (200, b'<!DOCTYPE html><title>the page</title>'))
            self.assertIn('text/html', kind)
            status, kind, body = board.request('GET', '/api/board')
            self.assertEqual(status, 200)
            self.assertEqual(json.loads(body)['board'], 'kotir-board')
            for name, want in (('manifest.webmanifest', 'application/manifest+json'),
                               ('Kotir.PCX', 'application/octet-stream')):
                status, kind, _ = board.request('GET', '/' + name)
                self.assertEqual((status, kind), (200, want), name)
            status, _, body = board.request('GET', '/no-such-file.js')
            self.assertEqual(status, 404)
        finally:
            board.stop()

    def test_two_boards_on_one_store_keep_each_game_once(self):
        work = Work()
        first, second = Board(work, '--rate', '0'), Board(work, '--rate', '0')
        try:
            text, _ = work.play(traded_keys(4))
            start = text.index('Space')
            games = [reseal(text[:start] + 'poll:%d ~0\n' % (i + 1) + text[start:])
                     for i in range(100)]
            boards = [first, second]

            def send(i):
                return boards[i % 2].send(games[i // 2], 'twin')
            with ThreadPoolExecutor(max_workers=20) as pool:
                answers = list(pool.map(send, range(200)))
            statuses = [s for s, _ in answers]
            self.assertEqual(statuses.count(201), 100, [b for s, b in answers if s != 201][:3])
            self.assertEqual(statuses.count(409), 100, [b for s, b in answers if s != 409][:3])
        finally:
            first.stop()
            second.stop()


def main():
    global ARGS, STORE
    parser = argparse.ArgumentParser()
    parser.add_argument('--board', required=True)
    parser.add_argument('--replay', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--store', choices=('sqlite', 'postgresql'), default='sqlite')
    ARGS, rest = parser.parse_known_args()
    ARGS.board, ARGS.replay, ARGS.build = (os.path.abspath(p) for p in
                                           (ARGS.board, ARGS.replay, ARGS.build))
    pg_folder = None
    if ARGS.store == 'postgresql':
        if not os.path.exists(PG_BIN + '/initdb'):
            print('skipped: PostgreSQL is not installed (%s); scripts/install-deps.sh test '
                  'installs it' % PG_BIN)
            return 77
        pg_folder = tempfile.mkdtemp(prefix='kotir-board-pg-')
        os.chmod(pg_folder, 0o755)
        STORE = Postgres(pg_folder)
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        return 0 if program.result.wasSuccessful() else 1
    finally:
        if STORE:
            STORE.stop()
        if pg_folder:
            shutil.rmtree(pg_folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
