#!/usr/bin/env python3
"""The web build's benchmark: the size of what a player downloads (raw, gzip, brotli), the time
from loading the page to the title on the canvas, the CPU of the page's renderer process while
the game waits at the trading screen, the pace of the key polls and of the ticker's steps on
the canvas, and key to changed canvas.

Usage: bench/web_bench.py [SITE_DIR]   (default build-web/site; needs the web set of packages)
       bench/web_bench.py --shot PNG [SITE_DIR]   only a screenshot of the page, day 1 at noon"""

import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

import web_browser  # noqa: E402

LOADS = 5
CPU_SECONDS = 30
CPU_SLICE_SECONDS = 2
KEY_PRESSES = 30


def sizes(site):
    print('== download sizes (bytes)')
    print('%-20s %9s %9s %9s' % ('file', 'raw', 'gzip -9', 'brotli'))
    total = [0, 0, 0]
    # The program, the page and every module of its script, the style and the title picture.
    modules = sorted(n for n in os.listdir(site) if n.endswith('.js') and
                     n not in ('kotir.js', 'service-worker.js'))
    for name in ['kotir.wasm', 'kotir.js', *modules, 'index.html', 'kotir.css', 'Kotir.PCX']:
        data = open(os.path.join(site, name), 'rb').read()
        gz = len(gzip.compress(data, 9))
        br = len(subprocess.run(['brotli', '-c', '-q', '11'], input=data, capture_output=True,
                                check=True).stdout)
        print('%-20s %9d %9d %9d' % (name, len(data), gz, br))
        for i, n in enumerate((len(data), gz, br)):
            total[i] += n
    print('%-20s %9d %9d %9d' % ('all of these', *total))


def state(driver):
    return driver.execute_script('return document.documentElement.dataset.state')


def open_page(driver, url):
    driver.get(url)
    web_browser.wait_for(lambda: state(driver) == 'ready', 'the page', 20)


def start(driver):
    ActionChains(driver).send_keys(Keys.SPACE).perform()
    web_browser.wait_for(lambda: driver.execute_script('return kotirHooks.stats.title'),
                         'the title', 20)


def loads(site_url):
    print('== load to title (ms; a fresh profile each load, so nothing is cached)')
    rows = []
    for _ in range(LOADS):
        profile = tempfile.mkdtemp(prefix='kotir-bench-profile-')
        driver, why = web_browser.start_browser(profile)
        if driver is None:
            sys.exit('cannot start chromium: ' + why)
        try:
            open_page(driver, site_url + '?bench=1')
            # The first gesture goes in as soon as the page is ready.
            start(driver)
            s = driver.execute_script('return kotirHooks.stats')
            rows.append((s['ready'], s['title'] - s['started'], s['title']))
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    for label, i in (('page load to ready (wasm compiled, picture fetched)', 0),
                     ('start gesture to the title on the canvas', 1),
                     ('page load to title, gesture at ready', 2)):
        values = sorted(r[i] for r in rows)
        print('%-55s median %6.1f  min %6.1f  max %6.1f' % (
            label, statistics.median(values), values[0], values[-1]))


def sweep(site_url):
    """The title's falling tone is 200 steps of 1 ms; the game reads the key sent with the
    gesture's next key only after it, so the trading screen follows it."""
    print('== the title\'s falling tone in real time (title on the canvas to the trading screen)')
    profile = tempfile.mkdtemp(prefix='kotir-bench-profile-')
    driver, why = web_browser.start_browser(profile)
    if driver is None:
        sys.exit('cannot start chromium: ' + why)
    try:
        for label, query in (('with sound', ''), ('muted', '&mute=1')):
            spans = []
            for _ in range(LOADS):
                open_page(driver, site_url + '?bench=1' + query)
                start(driver)
                ActionChains(driver).send_keys(Keys.ENTER).perform()
                web_browser.wait_for(lambda: int(driver.execute_script(
                    'return kotirHooks.stats.polls')) > 0, 'trading', 20)
                s = driver.execute_script('return kotirHooks.stats')
                spans.append([t for t, keys in s['paints'] if keys >= 1][0] - s['title'])
            spans.sort()
            print('%-12s median %6.1f ms  min %6.1f  max %6.1f' % (
                label, statistics.median(spans), spans[0], spans[-1]))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            fields = open('/proc/%s/stat' % entry).read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            out.append(c)
            todo.append(c)
    return out


def cpu_seconds(pid):
    """The CPU time of the process's threads, to the nanosecond (the process's own count is in
    ticks of 10 ms, a twentieth of a percent over the benchmark's window)."""
    total = 0
    try:
        tasks = os.listdir('/proc/%d/task' % pid)
    except OSError:
        return 0
    for task in tasks:
        try:
            total += int(open('/proc/%d/task/%s/schedstat' % (pid, task)).read().split()[0])
        except OSError:
            pass  # a thread that has just ended
    return total / 1e9


def process_type(pid):
    """renderer, gpu-process, utility, zygote, ... or browser; None for chromedriver. The
    renderer of the browser's own user interface is told apart from the page's."""
    try:
        # Chromium rewrites its children's command lines into one string.
        line = open('/proc/%d/cmdline' % pid, 'rb').read().replace(b'\0', b' ').decode()
    except OSError:
        return None
    match = re.search(r'--type=(\S+)', line)
    if match:
        return 'renderer (browser UI)' if '--top-chrome-webui' in line else match.group(1)
    return 'browser' if 'chrom' in line.split(' ')[0] else None


def cpu(driver, what):
    print('== CPU while %s (%d s, from /proc)' % (what, CPU_SECONDS))
    # The mean over the whole window, and the median of its slices: the browser does some
    # things once in a while (it ends an idle service worker after 30 s), which the mean holds
    # and the median leaves out.
    procs = [p for p in descendants(driver.service.process.pid) if process_type(p)]
    kinds = sorted(set(process_type(p) for p in procs))

    def sample():
        totals = dict.fromkeys(kinds, 0.0)
        for p in procs:
            totals[process_type(p)] += cpu_seconds(p)
        return time.monotonic(), totals

    samples = [sample()]
    for _ in range(CPU_SECONDS // CPU_SLICE_SECONDS):
        time.sleep(CPU_SLICE_SECONDS)
        samples.append(sample())
    print('%-22s %7s %9s' % ('', 'mean', 'median of %d s' % CPU_SLICE_SECONDS))
    for kind in kinds:
        slices = [(b[1][kind] - a[1][kind]) / (b[0] - a[0]) for a, b in zip(samples, samples[1:])]
        whole = (samples[-1][1][kind] - samples[0][1][kind]) / (samples[-1][0] - samples[0][0])
        print('%-22s %5.2f %% %7.2f %% of one core' % (kind, 100 * whole,
                                                    100 * statistics.median(slices)))


def trading(site_url):
    profile = tempfile.mkdtemp(prefix='kotir-bench-profile-')
    driver, why = web_browser.start_browser(profile)
    if driver is None:
        sys.exit('cannot start chromium: ' + why)
    try:
        open_page(driver, site_url + '?bench=1' + os.environ.get('KOTIR_BENCH_QUERY', ''))
        start(driver)
        time.sleep(3)
        cpu(driver, 'the title waits for its key')
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        web_browser.wait_for(lambda: int(driver.execute_script(
            'return kotirHooks.stats.polls')) > 0, 'the trading screen', 20)
        # As at the title: the audio graph is suspended two seconds after the last samples,
        # those of the key that opened the screen.
        time.sleep(3)

        driver.execute_script('kotirHooks.stats.paints = []; kotirHooks.stats.pollMarks = [];')
        cpu(driver, 'the game waits at the trading screen, its ticker running')
        # A mark is taken when its poll runs, in a run of polls that returns at once, so only
        # the mean over many runs is the pace; the ticker's steps are painted when due.
        marks = driver.execute_script('return kotirHooks.stats.pollMarks')
        if len(marks) >= 2:
            print('== 20000 key polls: mean %.3f s (over %d)' % (
                (marks[-1][1] - marks[0][1]) * 20000 / (marks[-1][0] - marks[0][0]) / 1000,
                marks[-1][0] - marks[0][0]))
        steps = [t for t, _ in driver.execute_script('return kotirHooks.stats.paints')]
        gaps = sorted(b - a for a, b in zip(steps, steps[1:]))
        if gaps:
            print('== the ticker\'s steps on the canvas: every %.1f ms (median), %.1f to %.1f ms'
                  ' (%d steps)' % (statistics.median(gaps), gaps[0], gaps[-1], len(steps)))

        print('== key to changed canvas (%d cursor keys, 150 ms apart)' % KEY_PRESSES)
        driver.execute_script(
            'const s = kotirHooks.stats; s.keys = []; s.paints = []; s.audio = [];')
        keys_before = int(driver.execute_script(
            'return document.documentElement.dataset.keys || 0'))
        for i in range(KEY_PRESSES):
            ActionChains(driver).send_keys(Keys.ARROW_RIGHT if i % 2 == 0 else Keys.ARROW_LEFT)\
                .perform()
            time.sleep(0.15)
        stats = driver.execute_script('return kotirHooks.stats')
        latencies = []
        for i, key_ms in enumerate(stats['keys']):
            shown = [t for t, keys in stats['paints'] if keys - keys_before >= i + 1]
            if shown:
                latencies.append(shown[0] - key_ms)
        latencies.sort()
        if len(latencies) != KEY_PRESSES:
            print('only %d of %d keys were seen on the canvas' % (len(latencies), KEY_PRESSES))
        if latencies:
            print('median %.1f ms, min %.1f ms, max %.1f ms' % (
                statistics.median(latencies), latencies[0], latencies[-1]))
        # A refusal tone after the clicks: a key the trading screen does not take.
        ActionChains(driver).send_keys('x').perform()
        time.sleep(0.5)
        samples = [x for block in driver.execute_script('return kotirHooks.stats.audio')
                   for x in block]
        tones('the speaker as played (%d samples)' % len(samples), samples)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def tones(title, samples, rate=48000):
    """Each tone's length between its half-amplitude edges, and its frequency from its sign
    changes; the tones are told apart by the quiet between them."""
    print('== ' + title)
    level = max((abs(x) for x in samples), default=0) / 2
    if level == 0:
        print('silent')
        return
    found, start, last, quiet = [], None, None, 0
    for i, x in enumerate(samples + [0.0] * 16):
        if abs(x) > level:
            if start is None:
                start = i
            last, quiet = i, 0
        elif start is not None:
            quiet += 1
            if quiet >= 8:
                tone = samples[start:last + 1]
                changes = [i for i, (a, b) in enumerate(zip(tone, tone[1:])) if (a < 0) != (b < 0)]
                ms = (last + 1 - start) * 1000 / rate
                hz = (len(changes) - 1) / 2 * rate / (changes[-1] - changes[0]) \
                    if len(changes) > 2 else 0
                found.append((ms, hz))
                start = None
    by_kind = {}
    for ms, hz in found:
        by_kind.setdefault(round(hz / 50) * 50, []).append((ms, hz))
    for _, kind in sorted(by_kind.items()):
        lengths = [ms for ms, _ in kind]
        print('%7.1f Hz: %d tones, %.2f ms to %.2f ms long' % (
            statistics.mean(hz for _, hz in kind), len(kind), min(lengths), max(lengths)))


def screenshot(site_url, path):
    profile = tempfile.mkdtemp(prefix='kotir-bench-profile-')
    driver, why = web_browser.start_browser(profile, window='1320,1200')
    if driver is None:
        sys.exit('cannot start chromium: ' + why)
    try:
        open_page(driver, site_url + '?time=12:00:00.00&mute=1')
        start(driver)
        ActionChains(driver).send_keys(Keys.ENTER, Keys.ESCAPE, '20', Keys.ENTER).perform()
        time.sleep(1.5)
        driver.save_screenshot(path)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    args = sys.argv[1:]
    shot = None
    if args[:1] == ['--shot']:
        shot, args = args[1], args[2:]
    site = os.path.abspath(args[0] if args else 'build-web/site')
    server = web_browser.Site(site)
    if shot:
        try:
            screenshot(server.url, shot)
        finally:
            server.close()
        return
    sizes(site)
    try:
        loads(server.url)
        sweep(server.url)
        trading(server.url)
    finally:
        server.close()
    print('chromium: ' + subprocess.run(['chromium', '--version'], capture_output=True,
                                        text=True).stdout.strip())


if __name__ == '__main__':
    main()
