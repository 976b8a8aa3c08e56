// The assembly of a run: the game reads the one time of day the run chose, a game that reaches
// its results is kept once (a replay only once the player takes it over), the state log
// of a run on any device is the harness's, and the device still hears of every console read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/system/time_of_day.h"
#include "devices/headless/headless_device.h"
#include "game/state/game_state.h"
#include "game/state_log.h"
#include "machine/kits/graphics.h"
#include "machine/seam/forwarding_device.h"
#include "record/recording.h"
#include "results/results_log.h"
#include "run/results_file.h"
#include "run/run.h"
#include "support/child_process.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestDevice;

constexpr TimeOfDay kAsked{10, 20, 30, 40};
const std::string kAskedText = "10:20:30.40";
// The title's key, F10 to end the first day's trading and the game, the results' key.
const std::string kShortGame = "Enter F10 Enter";

// Lends the run a device the test keeps, so that what happened on it can be looked at.
class Lent final : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;
};

// Keys typed as TestDevice takes them.
void TypeShortGame(TestDevice& device) {
  device.Type("\r");
  device.Extended(scan::F10);
  device.Type("\r");
}

// A player who touches nothing while a recording plays.
class StillPlayer : public TestDevice {
 public:
  void PollKeys(KeySink& /*keys*/) override {}
};

RunSetup SetupOn(Device& device, std::vector<GameResult>& kept) {
  RunSetup setup;
  setup.make_device = [&device](const std::vector<ScriptStep>&, const RunProgress&, std::string&) {
    return std::make_unique<Lent>(device);
  };
  setup.keep_result = [&kept](const GameResult& result) { kept.push_back(result); };
  return setup;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::istringstream in(testing::ReadFileText(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool SameTime(const TimeOfDay& a, const TimeOfDay& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         a.hundredths == b.hundredths;
}

TEST(Run, ARecordedGameIsKeptOnceAtItsResultsWithTheTimeItsRecordingNames) {
  const TempDir dir("kotir-run");
  const fs::path recording = dir.path() / "game.rec";
  TestDevice window;
  TypeShortGame(window);
  window.time_of_day = {1, 2, 3, 4};  // the clock, which an asked time overrides
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(window, kept);
  setup.time_of_day = kAsked;
  setup.record_path = recording.string();
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);

  ASSERT_EQ(kept.size(), 1U);
  EXPECT_TRUE(SameTime(kept[0].market, kAsked));
  EXPECT_EQ(kept[0].days_played, 1);
  EXPECT_EQ(kept[0].recording, fs::absolute(recording).string());
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ReadScriptFile(recording.string(), file, error)) << error;
  ASSERT_TRUE(file.time_of_day.has_value());
  EXPECT_TRUE(SameTime(*file.time_of_day, kAsked));
  EXPECT_EQ(file.keys, 3);
  EXPECT_TRUE(file.complete);
}

TEST(Run, AReplayIsNoNewGameAndPlaysAtItsRecordingsTimeWhateverWasAsked) {
  const TempDir dir("kotir-run");
  const fs::path recording = dir.path() / "game.rec";
  {
    TestDevice window;
    TypeShortGame(window);
    std::vector<GameResult> kept;
    RunSetup setup = SetupOn(window, kept);
    setup.time_of_day = kAsked;
    setup.record_path = recording.string();
    ASSERT_EQ(kotir::Run(std::move(setup)), 0);
  }
  StillPlayer player;
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(player, kept);
  setup.time_of_day = TimeOfDay{23, 59, 59, 99};
  setup.play_path = recording.string();
  const fs::path state_log = dir.path() / "replay.jsonl";
  setup.state_log_path = state_log.string();
  setup.state_fields = GameStateJsonFields;
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  EXPECT_TRUE(kept.empty());

  // The same game as in the harness at the recording's time.
  const testing::ReplayRun harness =
      testing::RunReplay({"--time", kAskedText, "--keys", kShortGame});
  ASSERT_EQ(harness.exit_code, 0) << harness.err;
  EXPECT_EQ(Lines(state_log), harness.log_lines);
}

TEST(Run, TheStateLogOfAWindowIsTheHarnessLogLineForLine) {
  const TempDir dir("kotir-run");
  TestDevice window;
  TypeShortGame(window);
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(window, kept);
  setup.time_of_day = kAsked;
  const fs::path state_log = dir.path() / "state.jsonl";
  setup.state_log_path = state_log.string();
  setup.state_fields = GameStateJsonFields;
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  EXPECT_EQ(kept.size(), 1U);

  const testing::ReplayRun harness =
      testing::RunReplay({"--time", kAskedText, "--keys", kShortGame});
  ASSERT_EQ(harness.exit_code, 0) << harness.err;
  const std::vector<std::string> lines = Lines(state_log);
  EXPECT_EQ(lines, harness.log_lines);
  EXPECT_GT(lines.size(), 3U);
}

// A window whose driver file is missing at the first try, so that the game asks on the console
// for its folder; it keeps the count of keys read that each line read came with.
class PromptingWindow final : public TestDevice {
 public:
  std::vector<int> line_reads;

  int OpenGraphics(const std::string& path) override {
    TestDevice::OpenGraphics(path);
    return open_graphics_calls == 1 ? grFileNotFound : grOk;
  }
  void BeforeLineRead(int keys_read) override { line_reads.push_back(keys_read); }
};

TEST(Run, TheDeviceHearsOfAConsoleLineReadWhateverTheRunKeepsOverIt) {
  struct Case {
    const char* name;
    bool state_log;
    bool recording;
  };
  const std::vector<Case> cases = {{"nothing kept", false, false},
                                   {"a state log", true, false},
                                   {"a recording", false, true},
                                   {"a state log and a recording", true, true}};
  for (const Case& c : cases) {
    const TempDir dir("kotir-run");
    PromptingWindow window;
    TypeShortGame(window);
    window.input_lines = {"C:\\KOTIR"};
    std::vector<GameResult> kept;
    RunSetup setup = SetupOn(window, kept);
    setup.time_of_day = kAsked;
    if (c.state_log) {
      setup.state_log_path = (dir.path() / "state.jsonl").string();
      setup.state_fields = GameStateJsonFields;
    }
    if (c.recording) setup.record_path = (dir.path() / "game.rec").string();
    EXPECT_EQ(kotir::Run(std::move(setup)), 0) << c.name;
    // The prompt comes after the title's one key.
    EXPECT_EQ(window.line_reads, std::vector<int>{1}) << c.name;
    EXPECT_TRUE(window.input_lines.empty()) << c.name;
  }
}

TEST(Run, AStateLogIsNeverWrittenOverAFileThatIsThere) {
  const TempDir dir("kotir-run");
  const fs::path state_log = dir.path() / "taken.jsonl";
  std::ofstream(state_log) << "kept\n";
  TestDevice window;
  TypeShortGame(window);
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(window, kept);
  setup.state_log_path = state_log.string();
  setup.state_fields = GameStateJsonFields;
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  EXPECT_EQ(testing::ReadFileText(state_log), "kept\n");
}

// A game on the harness's device whose result goes to `keep`, recorded to `recording` when one
// is named; the exit code.
int PlayKeptBy(const std::string& keys, const std::string& recording,
               std::function<void(const GameResult&)> keep) {
  RunSetup setup;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, setup.script, error)) << error;
  setup.device_plays_script = true;
  setup.time_of_day = kAsked;
  setup.record_path = recording;
  setup.make_device = [](std::vector<ScriptStep> script, const RunProgress&, std::string&) {
    HeadlessOptions options;
    options.script = std::move(script);
    return std::make_unique<HeadlessDevice>(std::move(options));
  };
  setup.keep_result = std::move(keep);
  return kotir::Run(std::move(setup));
}

// The same with the window's results log at `log_path`.
int PlayKept(const std::string& keys, const std::string& recording, const std::string& log_path) {
  return PlayKeptBy(keys, recording, [log_path](const GameResult& result) {
    KeepResultInLog("kotir", log_path, result);
  });
}

std::vector<GameResult> KeptResults(const fs::path& log_path) {
  std::vector<std::string> warnings;
  std::vector<GameResult> results = ParseResults(testing::ReadFileText(log_path), warnings);
  EXPECT_TRUE(warnings.empty());
  return results;
}

// Three days' trading: the first day's orders, two more days, F10 and the results' key.
const std::string kThreeDays = "Space Esc 3 Enter F2 poll:50 F2 poll:10 F2 F10 Enter";

TEST(Run, TheResultsLogKeepsEachGamePlayedToItsResultsOnceWithWhatTheResultsScreenShows) {
  const TempDir dir("kotir-kept");
  const fs::path log_path = dir.path() / "kotir" / "results";
  const fs::path recording = dir.path() / "first.rec";
  ASSERT_EQ(PlayKept(kThreeDays, recording.string(), log_path.string()), 0);
  std::vector<GameResult> kept = KeptResults(log_path);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].days_played, G.DaysPlayed);
  EXPECT_GT(kept[0].days_played, 1);
  EXPECT_NEAR(kept[0].balance, G.Balance, 0.005);
  EXPECT_NEAR(kept[0].profit, G.Profit, 0.005);
  EXPECT_TRUE(SameTime(kept[0].market, kAsked));
  EXPECT_EQ(kept[0].recording, fs::absolute(recording).string());
  EXPECT_EQ(kept[0].date, LocalDateTime());

  // Cut off before the results screen: nothing. Closed at its wait: played all the same.
  EXPECT_EQ(PlayKept("Space Esc 3 Enter F2", "", log_path.string()), kReplayStopExitCode);
  EXPECT_EQ(KeptResults(log_path).size(), 1U);
  EXPECT_EQ(PlayKept("Space F10 Ctrl-Break", "", log_path.string()), 255);
  kept = KeptResults(log_path);
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_EQ(kept[1].days_played, 1);
  EXPECT_EQ(kept[1].recording, "");
}

// Another program holding the log's lock (stopped, or a stuck network lock) must not hold the
// game at its end: the result waits beside the log, and the next start adds it, saying so.
TEST(Run, AGameEndsWhileTheResultsLogIsLockedAndTheNextStartAddsItsResult) {
  const TempDir dir("kotir-kept");
  const fs::path log_path = dir.path() / "kotir" / "results";
  fs::create_directories(log_path.parent_path());
  std::string told;
  {
    const testing::LockHolder holder(log_path);
    ::testing::internal::CaptureStderr();
    {
      ResultsKeeper keeper("kotir", log_path.string());
      EXPECT_EQ(
          PlayKeptBy(kThreeDays, "", [&keeper](const GameResult& result) { keeper.Keep(result); }),
          0);
    }
    told = ::testing::internal::GetCapturedStderr();
  }
  const std::string pending = PendingResultsPath(log_path.string());
  EXPECT_EQ(told, "kotir: the results log " + log_path.string() +
                      " is locked by another program; the game is kept in " + pending +
                      " until the log is free\n");
  EXPECT_TRUE(KeptResults(log_path).empty());
  ASSERT_EQ(KeptResults(pending).size(), 1U);

  ::testing::internal::CaptureStderr();
  ResultsKeeper("kotir", log_path.string()).AddPending();
  told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(told,
            "kotir: the games kept in " + pending + " while the log was locked are now in it: 1\n");
  const std::vector<GameResult> kept = KeptResults(log_path);
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].days_played, G.DaysPlayed);
  EXPECT_FALSE(fs::exists(pending));
}

// A player who presses Esc after some polls of the replay, then plays on.
class TakingPlayer : public TestDevice {
 public:
  TakingPlayer() {
    keys = {{27, 1}, {0, scan::F10}, {13, 28}};
    idle_polls_before_each_key = 40;
  }
};

TEST(Run, TheResultsLogKeepsAReplayOnlyOnceThePlayerTookItOver) {
  const TempDir dir("kotir-kept");
  const fs::path script = dir.path() / "game.keys";
  std::ofstream(script) << "--time " << kAskedText << "\nSpace poll:1000000 F2 F10 Enter\n";
  const fs::path log_path = dir.path() / "results";
  TakingPlayer player;
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(player, kept);
  setup.play_path = script.string();
  setup.keep_result = [&log_path](const GameResult& result) {
    KeepResultInLog("kotir", log_path.string(), result);
  };
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  const std::vector<GameResult> results = KeptResults(log_path);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(results[0].days_played, 1);
  // The player's F10 ended the first day long before the recording's F2 was due.
  EXPECT_LT(player.polls, 1000);
}

}  // namespace
}  // namespace kotir

namespace kotir {
namespace {

// Notes how many keys had been read when the device first had to wait or sound.
class PacedDevice : public TestDevice {
 public:
  int keys_at_first_wait = -1;
  void SetSpeaker(uint16_t freq_hz) override {
    First();
    TestDevice::SetSpeaker(freq_hz);
  }
  void Delay(uint32_t delay_ms) override {
    First();
    TestDevice::Delay(delay_ms);
  }

 private:
  void First() {
    if (keys_at_first_wait < 0) keys_at_first_wait = key_reads;
  }
};

// A cut game played on is replayed at once: none of its waits, tones or polls reach the device,
// yet the game reaches the very states, ticker and all, that a poll-by-poll replay reaches.
TEST(Run, AGamePlayedOnIsReplayedAtOnceToTheStatesOfItsRecording) {
  const TempDir dir("kotir-on");
  const fs::path recording = dir.path() / "game.rec";
  // Polls after the last key are never written: no key came to write them with.
  const std::string cut = "Enter poll:50000 5 poll:70000 Esc poll:45000 F2 poll:39999 1";
  const testing::ReplayRun played = testing::RunReplay(
      {"--time", kAskedText, "--keys", cut + " poll:30000", "--record", recording.string()});
  ASSERT_EQ(played.exit_code, 3) << played.err;  // the script ran out: no end line
  // The recording's keys and polls, those after its last key too (the ticker's steps shown).
  std::string keys;
  for (const std::string& line : Lines(recording)) {
    if (line.starts_with("kotir-recording") || line.starts_with("--time")) continue;
    keys += line.substr(0, line.find(" ~")) + " ";
  }
  EXPECT_NE(keys.find(" 1 poll:"), std::string::npos) << "no polls after the last key: " << keys;

  PacedDevice player;
  player.Extended(scan::F10);
  player.Type("\r");
  std::vector<GameResult> kept;
  RunSetup setup = SetupOn(player, kept);
  setup.play_path = recording.string();
  setup.continue_recording = true;
  const fs::path state_log = dir.path() / "on.jsonl";
  setup.state_log_path = state_log.string();
  setup.state_fields = GameStateJsonFields;
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);

  constexpr int kRecordedKeys = 6;  // Enter, 5, Esc, F2 (two bytes), 1
  EXPECT_GE(player.keys_at_first_wait, kRecordedKeys);
  EXPECT_LT(player.polls, 100);
  const testing::ReplayRun whole =
      testing::RunReplay({"--time", kAskedText, "--keys", keys + "F10 Enter"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  const std::vector<std::string> on = Lines(state_log);

  ASSERT_EQ(on.size(), whole.log_lines.size());
  for (size_t i = 0; i < on.size(); ++i) {
    EXPECT_TRUE(on[i] == whole.log_lines[i]) << "line " << i << ":\n"
                                             << on[i].substr(0, 300) << "\n"
                                             << whole.log_lines[i].substr(0, 300);
  }
  EXPECT_EQ(kept.size(), 1U);
}

}  // namespace
}  // namespace kotir

namespace kotir {
namespace {

// The recording without its last `lines` lines, as a kill leaves it.
void CutLines(const fs::path& path, int lines) {
  std::string text = testing::ReadFileText(path);
  for (int i = 0; i < lines; ++i) text.resize(text.rfind('\n', text.size() - 2) + 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Killed after its result was kept, a game played on is not kept again; killed before, it is
// kept once when played on, though its end comes in the replay.
TEST(Run, AGamePlayedOnIsInTheResultsLogOnceWhereverItWasCutOff) {
  for (const bool kept_before : {true, false}) {
    SCOPED_TRACE(kept_before ? "cut after its result was kept" : "cut before");
    const TempDir dir("kotir-once");
    const fs::path recording = dir.path() / "game.rec";
    const fs::path log_path = dir.path() / "results";
    const auto keep = [&log_path](const GameResult& result) {
      KeepResultInLog("kotir", log_path.string(), result);
    };
    {
      TestDevice window;
      window.idle_polls_before_each_key = 3;
      window.Type("\r");
      window.Extended(scan::F2);
      window.Extended(scan::F10);
      window.Type("\r");
      std::vector<GameResult> unused;
      RunSetup setup = SetupOn(window, unused);
      setup.time_of_day = kAsked;
      setup.record_path = recording.string();
      setup.keep_result = keep;
      ASSERT_EQ(kotir::Run(std::move(setup)), 0);
    }
    ASSERT_EQ(KeptResults(log_path).size(), 1U);
    const std::string first = testing::ReadFileText(log_path);
    // The end line, and before it was kept also the results' key, never reached the disk.
    CutLines(recording, kept_before ? 1 : 2);
    if (!kept_before) fs::remove(log_path);

    TestDevice player;
    player.Type("\r");
    std::vector<GameResult> unused;
    RunSetup setup = SetupOn(player, unused);
    setup.play_path = recording.string();
    setup.continue_recording = true;
    setup.keep_result = keep;
    EXPECT_EQ(kotir::Run(std::move(setup)), 0);
    const std::vector<GameResult> results = KeptResults(log_path);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].days_played, 2);
    EXPECT_EQ(results[0].game.size(), 8U);
    // The same game, named alike.
    EXPECT_EQ(first.substr(first.find('\t', 17)),
              testing::ReadFileText(log_path).substr(first.find('\t', 17)));
  }
}

}  // namespace
}  // namespace kotir
