#!/usr/bin/env python3
"""The page's memory against a Share link that inflates to far more than the page holds: a few
hundred kilobytes of link, gigabytes of zeros once inflated. The page must refuse it with no
more memory than an idle page takes, since a phone ends a tab that takes much more first.

Usage: web_share_memory_tests.py --site DIR [--chromium PATH] [--chromedriver PATH]
Exit code 77 (skipped) only when Chromium cannot be started at all."""

import base64
import os
import re
import sys
import tempfile
import unittest
import zlib

import web_browser

# What the page's renderer may take over an idle page's, at its peak, for any link: the
# recording the page holds (8 MB), a slice's output of the inflater, the link's copies, and the
# odd collection.
MARGIN_MB = 64


def bomb_link(zeros_mb):
    """A Share link of `zeros_mb` MiB of zeros, raw-deflated a MiB at a time, so that the zeros
    are never held whole here."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    piece = bytes(1 << 20)
    packed = [packer.compress(piece) for _ in range(zeros_mb)]
    packed.append(packer.flush())
    return '#rec=' + base64.urlsafe_b64encode(b''.join(packed)).decode().rstrip('=')


def renderers(root_pid):
    """The pids of the renderers of pages below `root_pid` (not of the browser's own user
    interface)."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                parent = int(f.read().rsplit(')', 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root_pid]
    while todo:
        for child in children.get(todo.pop(), []):
            todo.append(child)
            try:
                with open('/proc/%d/cmdline' % child, 'rb') as f:
                    line = f.read().replace(b'\0', b' ').decode(errors='replace')
            except OSError:
                continue
            if '--type=renderer' in line and '--top-chrome-webui' not in line:
                found.append(child)
    return found


def peak_rss_mb(pid):
    """The process's peak resident memory (VmHWM), in MiB; 0 once it has ended."""
    try:
        with open('/proc/%d/status' % pid) as f:
            match = re.search(r'^VmHWM:\s+(\d+) kB', f.read(), re.M)
    except OSError:
        return 0
    return int(match.group(1)) / 1024 if match else 0


class ShareLinkMemory(web_browser.PageTest, unittest.TestCase):
    def peak_of_page(self, fragment, state):
        """The highest peak memory of a renderer, in MiB, of a browser of its own that opened
        the site with `fragment` and reached `state`; a browser of its own, so that no other
        page's peak is counted; and the page's fault."""
        profile = tempfile.mkdtemp(prefix='profile-', dir=self.args.work)
        driver, why = web_browser.start_browser(profile, self.args.chromium,
                                                self.args.chromedriver)
        self.assertIsNotNone(driver, why)
        try:
            driver.get(self.site + fragment)
            web_browser.wait_for(lambda: driver.execute_script(
                'return document.documentElement.dataset.state') == state,
                'the page to be ' + state, timeout=60)
            fault = driver.execute_script('return document.documentElement.dataset.fault')
            pids = renderers(driver.service.process.pid)
            self.assertTrue(pids, 'no renderer found below chromedriver')
            return max(peak_rss_mb(pid) for pid in pids), fault
        finally:
            driver.quit()

    def test_a_link_that_inflates_to_gigabytes_is_refused_in_an_idle_pages_memory(self):
        # About 0.27 and 1.9 million characters: 200 MB and 1.4 GB of zeros.
        for zeros_mb in [200, 1400]:
            link = bomb_link(zeros_mb)
            with self.subTest(characters=len(link)):
                self.assertLess(len(link), 2000000, 'longer than the page takes')
                # The browser holds a long address several times over, whatever the page does
                # with it (some 57 MB for 1.9 million characters): the idle page is opened at
                # an address as long, that holds no link.
                idle_mb, _ = self.peak_of_page('#' + 'A' * (len(link) - 1), 'ready')
                peak_mb, fault = self.peak_of_page(link, 'ended')
                print('\na link of %d characters (%d MB of zeros): peak %.0f MB, idle %.0f MB' % (
                    len(link), zeros_mb, peak_mb, idle_mb))
                self.assertEqual(fault, 'tooLarge')
                self.assertLessEqual(peak_mb, idle_mb + MARGIN_MB,
                                     'a link of %d characters' % len(link))

if __name__ == '__main__':
    sys.exit(web_browser.run_tests(__doc__, replay=False, hang_s=300))
