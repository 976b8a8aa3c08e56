#!/usr/bin/env python3
"""Measures kotir-board: games verified a second, the memory of a burst, and how soon a game
sent is on its board.

  - games verified a second, for games of 50, 200 and 499 trading days played with a player's
    waits (some 200,000 polls a day): in one process (kotir-board-bench, the board's own checks
    and replay on 1 and on BENCH_CORES threads, with the CPU time a game), and through the
    server (its HTTP, the replay, the hash and the SQLite store: all of what a submission
    costs) replaying on one core (--replays 1) and on BENCH_CORES; each game sent to the server
    is a different recording of the same keys (its first wait changed), so that each is
    replayed and kept, none refused as a copy;
  - the server's peak memory (VmHWM) after 1,000 submissions from 50 clients at once;
  - the time from a submission's start to its game on the day's board (the POST answered,
    then GET /api/days/DATE showing it), median and 90th percentile of BENCH_RUNS games.
Usage: bench/board_bench.py [BUILD_DIR]   (default: build; its kotir-board and kotir-replay)
Environment: BENCH_CORES (6: the machine is shared), BENCH_RUNS (50).
"""
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))

from web_recording_file import checked_lines  # noqa: E402

TODAY = '2027-01-03'
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build'))
CORES = int(os.environ.get('BENCH_CORES', '6'))
RUNS = int(os.environ.get('BENCH_RUNS', '50'))
WORK = tempfile.mkdtemp(prefix='kotir-board-bench-')


def reseal(text):
    """The recording's line checks made again after a line was changed."""
    return checked_lines(line[:line.rindex(' ~')] for line in text.rstrip('\n').split('\n'))


def game(days):
    keys = ['Space']
    # A share bought one day and sold the next: trades every day, and never near bankruptcy,
    # which would end the game early; with a player's waits, some 200,000 polls a day (1.8 s
    # at the window's pace), which the recording keeps and the board replays.
    for day in range(days):
        keys.append([' poll:90000 Esc 1 Enter poll:110000 F2',
                     ' poll:70000 Down Esc 1 Enter poll:130000 F2'][day % 2])
    # Day 499 ends the game by itself; F10 before it.
    keys.append(' Space' if days >= 499 else ' F10 Space')
    script = os.path.join(WORK, 'game%d.txt' % days)
    record = os.path.join(WORK, 'game%d.rec' % days)
    with open(script, 'w', encoding='utf-8') as f:
        f.write('--daily %s\n%s\n' % (TODAY, ''.join(keys)))
    subprocess.run([os.path.join(BUILD, 'kotir-replay'), '--script', script, '--record', record],
                   cwd=WORK, check=True, stdout=subprocess.DEVNULL)
    with open(record, encoding='utf-8') as f:
        return f.read()


def variants(text, count, first):
    """`count` recordings of the same game, each waiting differently before its first key."""
    start = text.index('Space')
    return [reseal(text[:start] + 'poll:%d ~0\n' % (first + i) + text[start:])
            for i in range(count)]


class Board:
    def __init__(self, *extra):
        data = tempfile.mkdtemp(dir=WORK)
        self.process = subprocess.Popen(
            [os.path.join(BUILD, 'kotir-board'), '--data', data, '--port', '0', '--rate', '0',
             '--today', TODAY] + list(extra), stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().rsplit(':', 1)[1])

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.process.stdout.close()

    def post(self, text, name):
        conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=120)
        conn.request('POST', '/api/games?name=' + urllib.parse.quote(name), text.encode())
        res = conn.getresponse()
        body = json.loads(res.read())
        conn.close()
        if res.status != 201:
            raise RuntimeError(body)
        return body

    def day(self):
        conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=120)
        conn.request('GET', '/api/days/' + TODAY)
        body = json.loads(conn.getresponse().read())
        conn.close()
        return body

    def peak_kb(self):
        with open('/proc/%d/status' % self.process.pid, encoding='ascii') as f:
            return next(int(line.split()[1]) for line in f if line.startswith('VmHWM:'))


def main():
    games = {days: game(days) for days in (50, 200, 499)}
    counts = {50: 400, 200: 200, 499: 100}
    print('kotir-board benchmark, %s, %d cores here, BENCH_CORES=%d'
          % (time.strftime('%Y-%m-%d'), os.cpu_count(), CORES))
    for days, text in games.items():
        path = os.path.join(WORK, 'verify%d.rec' % days)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        for cores in (1, CORES):
            out = subprocess.run([os.path.join(BUILD, 'kotir-board-bench'), path, TODAY,
                                  str(counts[days] * 5 * cores), str(cores)], check=True,
                                 capture_output=True, text=True).stdout.strip()
            print('%3d-day games (%d bytes), in one process: %s' % (days, len(text), out))
    first = 1
    for cores in (1, CORES):
        board = Board('--replays', str(cores))
        try:
            for days, text in games.items():
                sent = variants(text, counts[days], first)
                first += counts[days]
                warm = board.post(sent[0], 'warm')
                if warm['days'] != days + (days < 499):
                    raise RuntimeError('the %d-day game played %d days' % (days, warm['days']))
                with ThreadPoolExecutor(max_workers=2 * cores + 2) as pool:
                    started = time.monotonic()
                    list(pool.map(lambda i: board.post(sent[i], 'p%d' % i),
                                  range(1, len(sent))))
                    elapsed = time.monotonic() - started
                print('%3d-day games through the server, replays on %2d core(s): %7.1f games '
                      'verified a second' % (days, cores, (len(sent) - 1) / elapsed))
        finally:
            board.stop()

    board = Board()
    try:
        sent = variants(games[50], 1000, first)
        first += 1000
        with ThreadPoolExecutor(max_workers=50) as pool:
            list(pool.map(lambda i: board.post(sent[i], 'client%02d' % (i % 50)), range(1000)))
        print('memory after 1,000 submissions of 50-day games from 50 clients: VmHWM %d kB'
              % board.peak_kb())
        sent = variants(games[200], RUNS, first)
        latencies = []
        for i, text in enumerate(sent):
            started = time.monotonic()
            kept = board.post(text, 'latency%03d' % i)
            if kept['id'] not in [g['id'] for g in board.day()['games']] and kept['rank'] <= 100:
                raise RuntimeError('a kept game is not on its board')
            latencies.append((time.monotonic() - started) * 1000)
        latencies.sort()
        print('from a 200-day game sent to its place on the board: median %.1f ms, '
              '90th percentile %.1f ms (%d games)'
              % (latencies[len(latencies) // 2], latencies[int(len(latencies) * 0.9)], RUNS))
    finally:
        board.stop()
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == '__main__':
    main()
