// The random-key soak: whole games driven in-process through the headless device, each key
// chosen from the state the game shows, with every invariant of the order book checked at
// every state the harness logs. Seeded, so that a run can be repeated exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kotir::soak {

enum class Style {
  Careful,  // sensible orders, days closed safely: long games of hundreds of days
  Wild,     // any key at all, extended keys and breaks included: short games that end anyhow
  Both,     // games of both styles in turn, each style with half of the keys
};

struct SoakPlan {
  uint64_t seed = 1;
  uint64_t keys = 10000;  // keys typed in all; the last game is cut where they run out
  Style style = Style::Both;
};

struct SoakFigures {
  uint64_t seed = 0;
  uint64_t keys = 0;
  uint64_t states = 0;  // states checked
  int games = 0, careful_games = 0, wild_games = 0;
  int longest_game_days = 0;
  uint64_t days = 0;  // trading days reached, over all games
  // How the games ended: F10 (or 'D'), bankruptcy, day 499 closed, Ctrl-Break, or cut short
  // (the keys ran out).
  int by_f10 = 0, by_bankruptcy = 0, by_day_499 = 0, by_break = 0, cut = 0;
  uint64_t fault_count = 0;
  std::vector<std::string> faults;  // the first ones, with their game

  std::string Summary() const;
};

SoakFigures RunSoak(const SoakPlan& plan);

}  // namespace kotir::soak
