#!/usr/bin/env python3
"""The page playing on a game cut off: the time from loading the page to the continued state on
the canvas, for kept games cut on day 10, 100 and 499, made by the harness with a player's
waits between the keys (tens of thousands of polls, the window's 111,000 a second being about
a third of a second each).

Usage: bench/web_continue_bench.py [SITE_DIR [KOTIR_REPLAY]]
       (defaults build-web/site and build/kotir-replay; needs the web set of packages)"""

import base64
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))

import web_browser  # noqa: E402

DAYS = (10, 100, 499)
LOADS = 5

PUT_GAME = '''
const [id, bytes64, day, done] = arguments;
const open = indexedDB.open('kotir-games', 1);
open.onupgradeneeded = () => open.result.createObjectStore('games', { keyPath: 'id' });
open.onsuccess = () => {
  const db = open.result;
  const tx = db.transaction('games', 'readwrite');
  tx.objectStore('games').put({ id, state: 'playing', started: '2027-01-02 10:20',
    saved: Date.now(), day, balance: 5000,
    bytes: Uint8Array.from(atob(bytes64), (c) => c.charCodeAt(0)) });
  tx.oncomplete = () => { db.close(); done(true); };
};'''


def day_keys(day):
    """A day's keys with a player's waits: one share bought on odd days, sold on even ones."""
    if day % 2:
        return 'poll:41000 Esc poll:23000 1 poll:35000 Enter'
    return 'poll:38000 Down poll:21000 Esc poll:26000 1 poll:33000 Enter'


def make_recording(replay, days, work):
    """A game cut on day `days` with an order typed: each day before it closed with F2."""
    keys = ['poll:30000 Enter']
    for day in range(1, days):
        keys += [day_keys(day), 'poll:52000 F2']
    keys.append(day_keys(days))
    path = os.path.join(work, 'day%d.rec' % days)
    run = subprocess.run([replay, '--time', '12:00:00.00', '--keys', ' '.join(keys),
                          '--record', path], cwd=work, capture_output=True)
    # The script runs out mid-game: the recording is cut, as a killed tab leaves it.
    if run.returncode != 3:
        sys.exit('the harness made no cut game: ' + run.stderr.decode(errors='replace'))
    with open(path, 'rb') as f:
        return f.read()


def continued(driver, site_url, recording, days):
    """Load to ready, the gesture to the continued state on the canvas, and load to it (ms)."""
    driver.get(site_url + '?bench=1&mute=1')
    web_browser.wait_for(lambda: driver.execute_script(
        'return document.documentElement.dataset.state') == 'ready', 'the page', 20)
    driver.execute_async_script(PUT_GAME, 'game-bench-%d' % days,
                                base64.b64encode(recording).decode(), days)
    # The measured load: the page finds the game kept, checks it and offers it.
    driver.get(site_url + '?bench=1&mute=1')
    web_browser.wait_for(lambda: driver.execute_script(
        'return document.documentElement.dataset.state') == 'ready', 'the page', 20)
    driver.find_element('id', 'continue').click()
    web_browser.wait_for(lambda: driver.execute_script('return kotirHooks.stats.title'),
                         'the continued state', 60)
    day = driver.execute_script('return kotirHooks.standing().day')
    if day != days:
        sys.exit('continued to day %s, not %d' % (day, days))
    s = driver.execute_script('return kotirHooks.stats')
    return s['ready'], s['title'] - s['started'], s['title']


def main():
    args = sys.argv[1:]
    site = os.path.abspath(args[0] if args else 'build-web/site')
    replay = os.path.abspath(args[1] if len(args) > 1 else 'build/kotir-replay')
    work = tempfile.mkdtemp(prefix='kotir-continue-bench-')
    server = web_browser.Site(site)
    try:
        print('== load to the continued state (ms; the gesture at ready, %d loads each)' % LOADS)
        print('%-8s %8s %6s %6s %9s  %-24s %-24s %-24s' % (
            'cut on', 'bytes', 'lines', 'keys', 'polls', 'load to ready', 'gesture to continued',
            'load to continued'))
        for days in DAYS:
            recording = make_recording(replay, days, work)
            lines = [line.rsplit(' ~', 1)[0] for line in recording.decode().splitlines()[2:]]
            polls = sum(int(token[5:]) for line in lines for token in line.split()
                        if token.startswith('poll:'))
            # A line of polls alone is the ticker's step, no key.
            keys = sum(1 for line in lines if not re.fullmatch(r'poll:[0-9]+', line))
            rows = []
            profile = tempfile.mkdtemp(prefix='profile-', dir=work)
            driver, why = web_browser.start_browser(profile)
            if driver is None:
                sys.exit('cannot start chromium: ' + why)
            try:
                for _ in range(LOADS):
                    rows.append(continued(driver, server.url, recording, days))
            finally:
                driver.quit()
            cells = []
            for i in range(3):
                values = sorted(r[i] for r in rows)
                cells.append('%6.1f (%6.1f-%6.1f)' % (statistics.median(values), values[0],
                                                      values[-1]))
            print('day %-4d %8d %6d %6d %9d  %-24s %-24s %-24s' % (
                days, len(recording), len(lines) + 2, keys, polls, *cells))
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print('chromium: ' + subprocess.run(['chromium', '--version'], capture_output=True,
                                        text=True).stdout.strip())


if __name__ == '__main__':
    main()
