#!/usr/bin/env python3
"""Remakes the README's pictures of the page (docs/web-WxH.png): day 1 at noon with an order
typed, at the five screen sizes the layout is tested at, on touch screens with the on-screen
keys. One CSS pixel per pixel, so that the files stay small.

Usage: tools/web_screenshots.py [SITE_DIR [OUT_DIR]]   (default build-web/site and docs)"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))

import web_browser  # noqa: E402

SIZES = [(390, 844, True), (844, 390, True), (768, 1024, True), (1366, 768, False),
         (1920, 1080, False)]
KEYS = [('Enter', 'Enter'), ('Escape', 'Escape'), ('Digit2', '2'), ('Digit0', '0'),
        ('Enter', 'Enter')]


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web/site')
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else 'docs')
    server = web_browser.Site(site)
    profile = tempfile.mkdtemp(prefix='kotir-screenshots-')
    driver, why = web_browser.start_browser(profile)
    if driver is None:
        sys.exit('cannot start chromium: ' + why)
    state = 'return document.documentElement.dataset'
    try:
        for width, height, touch in SIZES:
            web_browser.emulate_screen(driver, width, height, 1, touch)
            driver.get(server.url + '?time=12:00:00.00&mute=1')
            web_browser.wait_for(lambda: driver.execute_script(state)['state'] == 'ready',
                                 'the page', 20)
            driver.execute_script("document.getElementById('help').hidden = true")
            driver.execute_script("dispatchEvent(new KeyboardEvent('keydown', {code: 'Space'}))")
            web_browser.wait_for(lambda: driver.execute_script(state).get('graphics') == '1',
                                 'the title', 20)
            for code, key in KEYS:
                driver.execute_script(
                    "dispatchEvent(new KeyboardEvent('keydown', {code: arguments[0], "
                    "key: arguments[1]}))", code, key)
                time.sleep(0.2)
            time.sleep(1)
            path = os.path.join(out, 'web-%dx%d.png' % (width, height))
            driver.save_screenshot(path)
            print(path)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
        server.close()


if __name__ == '__main__':
    main()
