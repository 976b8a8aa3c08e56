// The harness's run as a call: a game replayed to its end in the calling thread, with its
// outputs and its result, the same on several threads at once as on one.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/headless_replay.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

struct Game {
  const char* name;
  const char* keys;  // a script file's text: its time, then its keys
  std::optional<Language> language;
  bool shots = false;
};

// Trading, a bankruptcy, a game of 499 days, one in English, a break, one that runs out of
// keys, and one with screenshots, so that threads share the decoded title as they draw it.
const Game kGames[] = {
    {"trading",
     "--time 10:20:30.40\nEnter Esc 7 Enter Tab Esc 3 Enter F2 Down Esc 7 Enter F2 F10 Enter\n",
     std::nullopt},
    {"bankrupt", "--time 01:02:03.04\nEnter Esc 9999 Enter F2 Enter\n", std::nullopt},
    {"whole game", "--time 23:59:59.99\nEnter F2*499 Enter\n", std::nullopt},
    {"in English", "--time 12:00:00.00\nEnter Esc 20 Enter F2*30 F10 Enter\n", Language::kEnglish},
    {"break", "--time 05:06:07.08\nEnter F2*3 Ctrl-Break\n", std::nullopt},
    {"keys run out", "--time 07:08:09.10\nEnter Esc 1 Enter F2*5\n", std::nullopt},
    {"screenshots", "--time 08:09:10.11\nEnter shot:trading F2*40 F10 shot:results Enter\n",
     std::nullopt, true},
};

struct Played {
  int exit_code = -1;
  std::optional<GameResult> result;
  std::string log, console, errors, shots;
};

// A result but for its date, the local time it was reached at.
std::string WithoutDate(const std::optional<GameResult>& result) {
  if (!result) return "none";
  std::ostringstream text;
  text << result->market.hour << ':' << result->market.minute << ':' << result->market.second << '.'
       << result->market.hundredths << ' ' << result->days_played << ' ' << result->balance << ' '
       << result->profit << ' ' << result->recording << ' ' << result->game;
  return text.str();
}

// One game in a folder of the caller's, every output kept.
Played Play(const Game& game, const std::filesystem::path& folder) {
  const std::filesystem::path script = folder / "game.keys";
  WriteFileText(script, game.keys);
  std::ostringstream log, console, errors;
  std::istringstream input;
  HeadlessReplay replay;
  replay.script_path = script.string();
  replay.language = game.language;
  if (game.shots) replay.shots_dir = (folder / "shots").string();
  replay.state_log = &log;
  replay.input = &input;
  replay.output = &console;
  replay.errors = &errors;
  const HeadlessOutcome outcome = ReplayHeadless(std::move(replay));
  Played played{outcome.exit_code, outcome.result, log.str(), console.str(), errors.str(), {}};
  if (game.shots) {
    for (const char* shot : {"trading", "results", "end"}) {
      played.shots += ReadFileText(folder / "shots" / (std::string(shot) + ".png"));
    }
  }
  return played;
}

TEST(HeadlessReplay, GivesTheGamesExitAndResultWithItsOutputs) {
  TempDir dir;
  const struct {
    const char* name;
    int exit_code;
    bool result;
    int days;
  } kWant[] = {{"trading", 0, true, 3},     {"bankrupt", 0, true, 1}, {"whole game", 0, true, 499},
               {"in English", 0, true, 31}, {"break", 255, false, 0}, {"keys run out", 3, false, 0},
               {"screenshots", 0, true, 41}};
  ASSERT_EQ(std::size(kWant), std::size(kGames));
  for (size_t i = 0; i < std::size(kGames); ++i) {
    SCOPED_TRACE(kGames[i].name);
    const Played played = Play(kGames[i], dir.path());
    EXPECT_EQ(played.exit_code, kWant[i].exit_code);
    ASSERT_EQ(played.result.has_value(), kWant[i].result);
    if (played.result) {
      EXPECT_EQ(played.result->days_played, kWant[i].days);
    }
    EXPECT_NE(played.log.find("\"exit\":" + std::to_string(kWant[i].exit_code)), std::string::npos);
    EXPECT_EQ(played.errors, "");
    if (kGames[i].shots) {
      EXPECT_NE(played.shots.find("PNG"), std::string::npos);
    }
  }
}

TEST(HeadlessReplay, RefusesAScreenshotWithNowhereToPutIt) {
  TempDir dir;
  Game game = kGames[6];
  game.shots = false;
  const Played played = Play(game, dir.path());
  EXPECT_EQ(played.exit_code, 2);
  EXPECT_NE(played.errors.find("kotir-replay: shot:trading needs --shots DIR"), std::string::npos)
      << played.errors;
  EXPECT_EQ(played.log, "");
  EXPECT_FALSE(played.result);
}

// Each thread plays every game twice, each time in a folder of its own, starting at a game of
// its own, so that different games run side by side; each must be what one thread alone gave.
TEST(HeadlessReplay, GamesOnSeveralThreadsAtOnceAreThoseOfOneThread) {
  TempDir dir;
  std::vector<Played> alone;
  for (const Game& game : kGames) alone.push_back(Play(game, dir.path()));

  constexpr int kThreads = 4;
  constexpr int kRounds = 2;
  std::vector<std::vector<Played>> together(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t n = 0; n < kRounds * std::size(kGames); ++n) {
        const size_t game = (t + n) % std::size(kGames);
        const std::filesystem::path folder =
            dir / ("thread" + std::to_string(t) + "-" + std::to_string(n));
        std::filesystem::create_directories(folder);
        together[t].push_back(Play(kGames[game], folder));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t n = 0; n < together[t].size(); ++n) {
      const size_t game = (t + n) % std::size(kGames);
      SCOPED_TRACE(::testing::Message() << kGames[game].name << " on thread " << t);
      const Played& got = together[t][n];
      EXPECT_EQ(got.exit_code, alone[game].exit_code);
      EXPECT_EQ(WithoutDate(got.result), WithoutDate(alone[game].result));
      EXPECT_EQ(got.log, alone[game].log);
      EXPECT_EQ(got.console, alone[game].console);
      EXPECT_EQ(got.errors, alone[game].errors);
      EXPECT_EQ(got.shots, alone[game].shots);
    }
  }
}

}  // namespace
}  // namespace kotir
