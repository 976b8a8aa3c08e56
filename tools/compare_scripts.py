#!/usr/bin/env python3
"""Writes COUNT varied key scripts for kotir-replay into DIR, the same ones for the same SEED.

Each NAME.keys is a script file (a --time line, then key tokens); NAME.args, when there is one,
holds more harness options, NAME.in the console lines standard input gives, and NAME.title how
the title picture in the script's folder is damaged (tools/compare_runs.sh makes it from the
build's own): "cut N" keeps its first N bytes, "byte N V" sets byte N to V, "folder" puts a
folder in its place. The scripts
trade, edit, refuse, turn the chart's pages, go bankrupt, end with F10, 'D' or day 499, break,
or run out; they are blind (nothing is read from the game), so a guess that misses is only one
more refused key. Usage: tools/compare_scripts.py DIR COUNT SEED
"""

import os
import random
import sys

NAMED = ["Enter", "Tab", "Esc", "Backspace", "Space", "Del", "Ins", "Home", "End", "PgUp",
         "PgDn", "Up", "Down", "Left", "Right"] + [f"F{n}" for n in range(1, 11)]
CURSOR = ["Left", "Right", "Home", "End"]
REFUSED = ["F1", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "PgUp", "PgDn", "Ins"]


class Script:
    def __init__(self, rng):
        self.rng = rng
        self.tokens = []
        self.shots = 0
        self.day = 1
        self.col = 1
        self.sell_row = False
        self.held = [0.0] * 5  # at the day's start, by company 1..4
        self.bought = [0.0] * 5
        self.sold = [0.0] * 5

    def add(self, *tokens):
        for token in tokens:
            self.tokens.append("Space" if token == " " else token)
            r = self.rng.random()
            if r < 0.004 and self.shots < 4:
                self.shots += 1
                self.tokens.append(f"shot:s{self.shots}")
            elif r < 0.01:
                self.tokens.append(f"poll:{self.rng.randrange(1, 4000)}")

    def quantity(self, most):
        """A quantity as a player types it: whole shares mostly, now and then a half or a
        tenth, in any of the field's spellings."""
        q = self.rng.uniform(0, most)
        r = self.rng.random()
        if r < 0.7:
            q = float(int(q))
            text = str(int(q))
        elif r < 0.85:
            q = int(q * 2) / 2
            text = f"{q:.1f}"
        else:
            q = int(q * 10) / 10
            text = f"{q:.1f}".rstrip("0").rstrip(".") if self.rng.random() < 0.5 else f"{q:.1f}"
            if text.startswith("0.") and self.rng.random() < 0.5:
                text = text[1:]
        return q, text

    def commit(self, text):
        self.add("Esc")
        if text:
            self.add(text)
        self.add(self.rng.choice(["Enter"] * 6 + ["Tab", "Up", "Down"])
                 if self.rng.random() < 0.2 else "Enter")
        last = self.tokens[-1]
        if last == "Tab":
            self.col = self.col % 4 + 1
            self.sell_row = False
        elif last in ("Up", "Down"):
            self.sell_row = not self.sell_row

    def buy(self, most):
        if self.sell_row:
            self.add("Up")
            self.sell_row = False
        q, text = self.quantity(most)
        self.bought[self.col] = q
        self.commit(text)

    def sell(self, oversell=False):
        can = self.held[self.col] + self.bought[self.col]
        if can <= 0 and not oversell:
            self.add("Tab")
            self.col = self.col % 4 + 1
            return
        if not self.sell_row:
            self.add("Down")
            self.sell_row = True
        q, text = self.quantity(can + 30 if oversell else can)
        self.sold[self.col] = q
        self.commit(text)

    def edit(self, gentle=False):
        """Typing over the field and moving in it, then a commit; a gentle edit starts from an
        empty field and types at most two digits, so that the order stays small."""
        digits = 0
        if gentle:
            self.add("Esc")
        for _ in range(self.rng.randrange(1, 12)):
            r = self.rng.random()
            if r < 0.5 and not (gentle and digits >= 2):
                digits += 1
                self.add(self.rng.choice("0123456789. "))
            elif r < 0.8:
                self.add(self.rng.choice(CURSOR))
            else:
                self.add(self.rng.choice(["Backspace", "Del"] if gentle else
                                         ["Backspace", "Del", "Esc"]))
        self.add(self.rng.choice(["Enter", "Enter", "Tab", "Up", "Down"]))
        self.bought[self.col] = 0  # unknown: assume the worst for selling
        if self.tokens[-1] == "Tab":
            self.col = self.col % 4 + 1
            self.sell_row = False

    def close_day(self):
        self.add("F2" if self.rng.random() < 0.9 else "<")
        for c in range(1, 5):
            self.held[c] = max(0.0, self.held[c] + self.bought[c] - self.sold[c])
            self.bought[c] = self.sold[c] = 0.0
        self.day += 1
        self.sell_row = False

    def day_of_trading(self, actions, most, gentle=True):
        for _ in range(actions):
            r = self.rng.random()
            if r < 0.25:
                self.buy(most)
            elif r < 0.55:
                self.sell()
            elif r < 0.7:
                self.add("Tab")
                self.col = self.col % 4 + 1
                self.sell_row = False
            elif r < 0.8:
                self.edit(gentle)
            elif r < 0.9:
                self.add(self.rng.choice(REFUSED + CURSOR + ["a", "z", "!"]))
            else:
                self.add(self.rng.choice(["Up", "Down"]))
                self.sell_row = not self.sell_row
        self.close_day()

    def end(self):
        r = self.rng.random()
        if r < 0.8:
            self.add("F10" if self.rng.random() < 0.8 else "D")
        if self.rng.random() < 0.9:
            self.add("Enter")  # leaves the results


def trader(s, rng):
    days = rng.choice([rng.randrange(1, 30), rng.randrange(30, 200), 499])
    for _ in range(days):
        s.day_of_trading(rng.randrange(0, 6), rng.choice([2, 5, 15, 40]))
    s.end()


def long_game(s, rng):
    """Day after day closed at once, with a trade now and then: the chart's pages turn. Half of
    the games go on to day 499, the others end between day 50 and day 498."""
    last = 499 if rng.random() < 0.5 else rng.randrange(50, 499)
    while s.day <= last:
        run = rng.randrange(1, min(80, last + 2 - s.day))
        s.add(f"F2*{run}")
        s.day += run
        if rng.random() < 0.5:
            s.day_of_trading(rng.randrange(1, 4), 10)
    s.end()


def bankrupt(s, rng):
    for _ in range(rng.randrange(0, 10)):
        s.day_of_trading(rng.randrange(0, 3), 20)
    s.buy(0)
    s.commit(str(rng.randrange(150, 99999)))
    s.close_day()
    s.add("Enter")


def refusal(s, rng):
    for _ in range(rng.randrange(0, 5)):
        s.day_of_trading(rng.randrange(0, 3), 20)
    s.buy(30)
    s.sell(oversell=True)
    s.add(rng.choice(["F2", "F10", "<", "D"]))
    for _ in range(rng.randrange(0, 4)):
        s.add(rng.choice(["F2", "F10", "Tab", "Up", "Down", "Esc", "Enter", "0", "Enter"]))
    if rng.random() < 0.6:
        s.add("Esc", "Enter")  # the sale taken back, if the cursor is still on it
        s.close_day()
    s.end()


def editor(s, rng):
    for _ in range(rng.randrange(1, 6)):
        for _ in range(rng.randrange(1, 8)):
            s.edit()
        s.close_day()
    s.end()


def wild(s, rng):
    for _ in range(rng.randrange(5, 400)):
        r = rng.random()
        if r < 0.3:
            s.add(rng.choice("0123456789. "))
        elif r < 0.6:
            s.add(rng.choice(NAMED))
        elif r < 0.75:
            s.add(f"code:{rng.randrange(1, 256)}")
        elif r < 0.88:
            s.add(f"ext:{rng.randrange(0, 256)}")
        elif r < 0.93:
            s.add(f"Alt-{rng.choice('ABCXYZ0123456789')}")
        elif r < 0.995:
            s.add(rng.choice("abcdxyzDАБВЖЯабвя<>!?~"))
        else:
            s.add("Ctrl-Break")


def graphics(s, rng):
    """A graphics start that fails: the error, the driver-path prompt and its lines."""
    scenario = rng.choice(["absent", f"missing-driver:{rng.randrange(0, 4)}",
                           f"error:{rng.randrange(-18, 0)}"])
    lines = [rng.choice(["C:\\BGI", "", "/usr/lib", "путь", "x" * rng.randrange(0, 300)])
             for _ in range(rng.randrange(0, 5))]
    trader(s, rng) if rng.random() < 0.5 else wild(s, rng)
    return ["--graphics", scenario], lines


KINDS = [(trader, 30), (long_game, 10), (bankrupt, 10), (refusal, 12), (editor, 13), (wild, 20),
         (graphics, 5)]


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: compare_scripts.py DIR COUNT SEED")
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    kinds = [kind for kind, weight in KINDS for _ in range(weight)]
    for n in range(count):
        rng = random.Random(seed * 1_000_003 + n)
        kind = rng.choice(kinds)
        s = Script(rng)
        s.add("Enter")  # past the title
        extra = kind(s, rng)
        name = f"{n:05d}-{kind.__name__}"
        time = (f"{rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}."
                f"{rng.randrange(100):02d}")
        with open(os.path.join(folder, name + ".keys"), "w", encoding="utf-8") as out:
            out.write(f"# {kind.__name__}\n--time {time}\n")
            for at in range(0, len(s.tokens), 16):
                out.write(" ".join(s.tokens[at:at + 16]) + "\n")
        args, lines = extra if extra else ([], None)
        # A generator of its own, so that the scripts stay those of the seed before.
        more = random.Random(seed * 7_000_003 + n)
        if more.random() < 0.1:
            args = args + ["--lang", "en"]
        if more.random() < 0.04:
            damage = more.choice(["cut", "cut", "byte", "byte", "folder"])
            title = {"cut": lambda: f"cut {more.choice([0, 1, 127, 128, 129, 4000, 40000])}",
                     "byte": lambda: f"byte {more.choice([0, 1, 2, 3, 8, 65, 66, 128, 3000])} "
                                     f"{more.randrange(256)}",
                     "folder": lambda: "folder"}[damage]()
            with open(os.path.join(folder, name + ".title"), "w", encoding="utf-8") as out:
                out.write(title + "\n")
        if args:
            with open(os.path.join(folder, name + ".args"), "w", encoding="utf-8") as out:
                out.write("\n".join(args) + "\n")
        if lines is not None:
            with open(os.path.join(folder, name + ".in"), "w", encoding="utf-8") as out:
                out.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
