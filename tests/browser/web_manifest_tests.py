#!/usr/bin/env python3
"""The built site's web app manifest, with no browser: a name in the Latin alphabet beside the
Cyrillic one, and PNG icons of 192 and 512 pixels that the site holds at the sizes it says."""
import argparse
import json
import os
import re
import struct
import sys
import unittest

site = None


def png_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    if head[:8] != b'\x89PNG\r\n\x1a\n' or head[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', head[16:24])


class Manifest(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(site, 'manifest.webmanifest'), encoding='utf-8') as f:
            self.manifest = json.load(f)

    def test_the_name_is_in_the_latin_alphabet_beside_the_cyrillic_one(self):
        name = self.manifest['name']
        self.assertRegex(name, '[А-Я]{5}')
        self.assertRegex(name, '[A-Za-z]{5}')

    def test_png_icons_of_192_and_512_pixels_are_in_the_site_at_their_sizes(self):
        pngs = {}
        for icon in self.manifest['icons']:
            if icon['type'] != 'image/png':
                continue
            width, height = map(int, re.fullmatch(r'(\d+)x(\d+)', icon['sizes']).groups())
            path = os.path.join(site, icon['src'])
            self.assertTrue(os.path.isfile(path), icon['src'] + ' is not in the site')
            self.assertEqual(png_size(path), (width, height), icon['src'])
            pngs[width] = icon['src']
        self.assertIn(192, pngs)
        self.assertIn(512, pngs)


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    args, rest = parser.parse_known_args()
    site = args.site
    unittest.main(argv=[sys.argv[0]] + rest)
