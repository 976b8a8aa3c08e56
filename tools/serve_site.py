#!/usr/bin/env python3
"""Serves the built site on the loopback address for ./play.sh --web: on --port N, or on the
first free port from --ports-from (8000) on, so that a server already on 8000 means another
port and a line saying where the game is, not a traceback. A file the build precompressed
(FILE.br, FILE.gz) is sent so to a browser that accepts it."""
import argparse
import errno
import functools
import http.server
import os
import sys

kPortsTried = 100
# The encodings of the build's precompressed files, the better first.
kPrecompressed = (('br', '.br'), ('gzip', '.gz'))


def accepted_encodings(header):
    """The content codings an Accept-Encoding header accepts (q=0 refuses one)."""
    accepted = set()
    for item in (header or '').split(','):
        name, _, params = item.strip().partition(';')
        quality = 1.0
        for param in params.split(';'):
            key, _, value = param.strip().partition('=')
            if key == 'q':
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            accepted.add(name.strip().lower())
    return accepted


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """The standard handler, with each file's precompressed form where one is accepted."""

    vary = False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?', 1)[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        forms = [(encoding, path + suffix) for encoding, suffix in kPrecompressed
                 if os.path.isfile(path) and os.path.isfile(path + suffix)]
        # Caches keep the plain and the compressed answers of such a file apart.
        self.vary = bool(forms)
        accepted = accepted_encodings(self.headers.get('Accept-Encoding'))
        for encoding, packed in forms:
            if encoding in accepted:
                return self.send_precompressed(path, packed, encoding)
        return super().send_head()

    def send_precompressed(self, path, packed, encoding):
        f = open(packed, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', encoding)
        self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
        self.send_header('Last-Modified', self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return f

    def end_headers(self):
        if self.vary:
            self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--site', required=True, help='the folder served')
    parser.add_argument('--port', type=int, help='this port or none')
    parser.add_argument('--ports-from', type=int, default=8000, help='the first port tried')
    args = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=args.site)
    ports = [args.port] if args.port is not None else range(args.ports_from,
                                                            args.ports_from + kPortsTried)
    server = None
    for port in ports:
        if not 0 < port < 65536:
            sys.exit(f'play.sh: --port wants a port from 1 to 65535, not {port}')
        try:
            server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
            break
        except OSError as e:
            if e.errno not in (errno.EADDRINUSE, errno.EACCES):
                raise
            if args.port is not None:
                sys.exit(f'play.sh: port {port} is taken or not ours to use; '
                         '--port names another, or leave it out for a free one')
    if server is None:
        sys.exit(f'play.sh: no free port from {args.ports_from} to '
                 f'{args.ports_from + kPortsTried - 1}; --port names one')
    print(f'The game is at http://127.0.0.1:{server.server_address[1]}/ '
          '(Ctrl-C stops the server)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == '__main__':
    main()
