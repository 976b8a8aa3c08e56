// The assembly of a run: the game reads the one time of day the run chose, a game that reaches
// its results is kept once (a replay only once the player takes it over), and the state log
// of a run on any device is the harness's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/interface/forwarding_device.h"
#include "record/recording.h"
#include "run/run.h"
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
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  EXPECT_EQ(kept.size(), 1U);

  const testing::ReplayRun harness =
      testing::RunReplay({"--time", kAskedText, "--keys", kShortGame});
  ASSERT_EQ(harness.exit_code, 0) << harness.err;
  const std::vector<std::string> lines = Lines(state_log);
  EXPECT_EQ(lines, harness.log_lines);
  EXPECT_GT(lines.size(), 3U);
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
  EXPECT_EQ(kotir::Run(std::move(setup)), 0);
  EXPECT_EQ(testing::ReadFileText(state_log), "kept\n");
}

}  // namespace
}  // namespace kotir
