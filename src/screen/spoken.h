// The screens in words, for a player who cannot see them: what changed after each key, a value
// read on demand, and a line that names the screen, in the run's language. Built from the
// game's state alone; nothing here draws, sounds or changes the state.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/state/game_state.h"

namespace kotir {

// What a page says as the game goes: each look compares the game with the last look and says
// what the player's keys changed since, as the screen shows it (the quotes of a new day, the
// field being edited, the totals after a commit, the oversell warning, the close of a day, the
// results), never the keys themselves.
class Narration {
 public:
  // Looks at `state` once `keys_read` key reads have returned, the field standing in
  // `edit_row`. A look after no new read says nothing, unless the screen is another one.
  void Look(const GameState& state, int edit_row, int keys_read);
  // What was said since the last take, a line each; a new day's lines replace those of the
  // days before, which speak of a screen that is gone.
  std::string TakeNews();
  bool HasNews() const { return !lines_.empty(); }

 private:
  enum class Screen { kNone, kTitle, kTrading, kResults };
  // What the sentences compare from one look to the next.
  struct Seen {
    int day = 0;
    int last_key = 0;
    int edit_col = 0;
    int edit_row = 0;
    int cursor = 0;
    std::string edit_text;
    std::array<double, 8> orders{};  // the quantities, both rows, the four companies
  };
  static Screen ScreenOf(const GameState& state);
  static Seen Take(const GameState& state, int edit_row);
  void Say(std::string line);
  void SayKey(const GameState& state, const Seen& now);

  Screen screen_ = Screen::kNone;
  int keys_read_ = -1;
  Seen seen_;
  std::vector<std::string> lines_;
};

// The reading keys' answers: a company's quotes and holding (company 1 to 4), the cash or the
// debt, the profit or the loss; before the trading screen, that there is nothing yet.
std::string SayCompany(const GameState& state, int company);
std::string SayCash(const GameState& state);
std::string SayProfit(const GameState& state);
// The picture's name: the game's, and the title, the trading day or the results.
std::string SayScreen(const GameState& state);

}  // namespace kotir
