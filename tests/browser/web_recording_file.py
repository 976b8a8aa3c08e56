"""Recordings as the program writes them, for the browser tests: each line checked by the CRC-32
of the file up to its mark."""

import subprocess
import zlib


def recording_text(version, keys, time='12:00:00.00', end=True, fmt=1):
    """A recording of `keys` (one token a line, e.g. 'poll:3 Enter'), ended or cut."""
    lines = ['kotir-recording %d %s' % (fmt, version), '--time ' + time] + list(keys)
    if end:
        lines.append('end %d' % len(keys))
    return checked_lines(lines)


def checked_lines(lines):
    """`lines`, each ended with " ~" and the CRC-32 of the text up to that mark."""
    crc, out = 0, []
    for line in lines:
        crc = zlib.crc32(line.encode(), crc)
        tail = ' ~%08x\n' % crc
        crc = zlib.crc32(tail.encode(), crc)
        out.append(line + tail)
    return ''.join(out)


def program_version(replay):
    """The version the program's recordings carry: the harness's, built from the same tree."""
    return subprocess.run([replay, '--version'], capture_output=True, text=True,
                          check=True).stdout.split()[-1]
