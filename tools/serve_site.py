#!/usr/bin/env python3
"""Serves the built site on the loopback address for ./play.sh --web: on --port N, or on the
first free port from --ports-from (8000) on, so that a server already on 8000 means another
port and a line saying where the game is, not a traceback."""
import argparse
import errno
import functools
import http.server
import sys

kPortsTried = 100


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--site', required=True, help='the folder served')
    parser.add_argument('--port', type=int, help='this port or none')
    parser.add_argument('--ports-from', type=int, default=8000, help='the first port tried')
    args = parser.parse_args()
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=args.site)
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
