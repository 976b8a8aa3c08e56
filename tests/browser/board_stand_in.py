"""A stand-in for the day's board, for the page's board client until the board's own server is
there to test with: the routes of the board's interface (docs/DESIGN.md) on a free loopback
port beside the site's files, each game scored by replaying its recording in the harness,
the day's window judged by a `today` the test sets."""

import datetime
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import urllib.parse

import web_browser

MAX_BYTES = 1 << 20
MAX_NAME_CHARS = 24


def good_name(name):
    return (name.strip() != '' and len(name) <= MAX_NAME_CHARS and
            not any(ord(c) < 0x20 or 0x7f <= ord(c) < 0xa0 for c in name))


class Board:
    """The games kept, by day, and how each is scored."""

    def __init__(self, site, replay):
        self.site, self.replay = site, replay
        self.today = datetime.date.today()
        self.games = []  # dicts in the order sent
        self.lock = threading.Lock()

    def score(self, text):
        """The harness's last state of the recording: (exit code, that state)."""
        work = tempfile.mkdtemp(prefix='board-')
        try:
            for picture in ('Kotir.PCX', 'Kotir-en.PCX'):
                shutil.copy(os.path.join(self.site, picture), work)
            with open(os.path.join(work, 'game.rec'), 'w', encoding='utf-8') as f:
                f.write(text)
            run = subprocess.run([self.replay, '--script', 'game.rec', '--log', 'log.jsonl'],
                                 cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=60)
            self.last_run = run
            log = os.path.join(work, 'log.jsonl')
            if not os.path.exists(log):
                return run.returncode, {}
            with open(log, encoding='utf-8') as f:
                lines = f.read().splitlines()
            return run.returncode, json.loads(lines[-1]) if lines else {}
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def send(self, name, body):
        """(status, answer) for a game sent under `name`."""
        def refuse(status, code, why):
            return status, {'error': why, 'code': code}
        if len(body) > MAX_BYTES:
            return refuse(413, 'too-large', 'the recording is too large')
        if not good_name(name):
            return refuse(400, 'name', 'a name is 1 to 24 printable characters')
        text = body.decode('utf-8', errors='replace')
        if not text.startswith('kotir-recording '):
            return refuse(400, 'damaged', 'not a recording')
        found = re.search(r'^--daily ([0-9]{4}-[0-9]{2}-[0-9]{2}) ~', text, re.M)
        if not found:
            return refuse(400, 'not-daily', 'not a game of a day\'s market')
        date = datetime.date.fromisoformat(found.group(1))
        if date > self.today + datetime.timedelta(days=1):
            return refuse(425, 'not-open', 'the day is not open yet')
        if self.today > date + datetime.timedelta(days=2):
            return refuse(410, 'closed', 'the day is closed')
        game_id = hashlib.sha256(body).hexdigest()[:16]
        with self.lock:
            if any(g['id'] == game_id for g in self.games):
                return refuse(409, 'copy', 'a copy of this game is kept already')
        code, state = self.score(text)
        if code == 2:
            return refuse(400, 'damaged', 'the harness refused the recording')
        if code != 0 or 'DaysPlayed' not in state:
            return refuse(400, 'unfinished', 'the game did not reach its results')
        with self.lock:
            ranked = not any(g['name'] == name and g['date'] == date.isoformat()
                             for g in self.games if g['ranked'])
            game = {'id': game_id, 'date': date.isoformat(), 'days': state['DaysPlayed'],
                    'balance': state['Balance'], 'profit': state['Profit'], 'name': name,
                    'ranked': ranked, 'text': text}
            self.games.append(game)
            rank = None
            if ranked:
                rank = [g['id'] for g in self.day(date.isoformat())].index(game_id) + 1
        answer = {k: game[k] for k in ('id', 'date', 'days', 'balance', 'profit', 'name', 'ranked')}
        answer['rank'] = rank
        return 201, answer

    def day(self, date):
        """The day's ranked games, best first; of equal balances the earlier sent."""
        ranked = [g for g in self.games if g['date'] == date and g['ranked']]
        return sorted(ranked, key=lambda g: -g['balance'])


class Handler(web_browser.QuietHandler):
    board = None

    def answer(self, status, value, kind='application/json'):
        data = value if isinstance(value, bytes) else json.dumps(value).encode()
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == '/api/board':
            return self.answer(200, {'board': 'kotir-board', 'version': 'stand-in'})
        day = re.fullmatch(r'/api/days/(.*)', path)
        if day:
            date = urllib.parse.unquote(day.group(1))
            try:
                datetime.date.fromisoformat(date)
            except ValueError:
                return self.answer(400, {'error': 'not a date', 'code': 'date'})
            with self.board.lock:
                games = self.board.day(date)[:100]
            return self.answer(200, {'date': date, 'games': [
                {'id': g['id'], 'name': g['name'], 'days': g['days'], 'balance': g['balance'],
                 'profit': g['profit'], 'rank': i + 1} for i, g in enumerate(games)]})
        kept = re.fullmatch(r'/api/games/([0-9a-f]{16})\.rec', path)
        if kept:
            with self.board.lock:
                texts = [g['text'] for g in self.board.games if g['id'] == kept.group(1)]
            if texts:
                return self.answer(200, texts[0].encode(), 'text/plain; charset=utf-8')
            return self.answer(404, {'error': 'no such game', 'code': 'missing'})
        return super().do_GET()

    def do_POST(self):
        parts = urllib.parse.urlsplit(self.path)
        if parts.path != '/api/games':
            return self.answer(404, {'error': 'no such route', 'code': 'missing'})
        name = urllib.parse.parse_qs(parts.query).get('name', [''])[0]
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(min(length, MAX_BYTES + 1))
        status, answer = self.board.send(name, body)
        self.answer(status, answer)


class BoardSite(web_browser.Site):
    """The site's folder and the stand-in's routes, served until close()."""

    def __init__(self, folder, replay):
        self.board = Board(folder, replay)
        handler = functools.partial(type('BoundHandler', (Handler,), {'board': self.board}),
                                    directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.server.daemon_threads = True
        self.url = 'http://127.0.0.1:%d/' % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
