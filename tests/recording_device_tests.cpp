// Recording a game on a device and playing it back: what the recording device writes down
// replays in the harness with the same state at every key read, however the keys arrived, and
// the playback device gives the program the recorded reads until the player takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "devices/headless/headless_device.h"
#include "game/game_run.h"
#include "game/state/game_state.h"
#include "game/state_log.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"
#include "screen/texts.h"
#include "support/file_size_limit.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReplayRun;
using testing::TempDir;

constexpr TimeOfDay kTime{10, 20, 30, 40};
// Buys, sells more than is held (refused), trades on, and ends the game, with the ticker
// running between the keys.
constexpr const char* kGame =
    "Space poll:700 Esc 3 Enter poll:2100 F2 poll:50 Down Esc 9 poll:10 F2 Esc 1 Enter "
    "poll:4000 F2 F10 poll:5 Enter";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A game on the harness's device under the recording device, which reports to `errors`;
// returns the device's state log.
std::string RecordOnHarness(const std::string& keys, const fs::path& recording, int& exit_code,
                            std::string* errors = nullptr, Language language = kDefaultLanguage) {
  std::ostringstream log;
  HeadlessOptions options;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, options.script, error)) << error;
  options.log = &log;
  options.state_fields = GameStateJsonFields;
  // The time of the recording's header, as a run fixes it.
  options.time_of_day = kTime;
  HeadlessDevice inner(std::move(options));
  auto writer = RecordingWriter::Create(recording.string(), kTime, error, language);
  EXPECT_NE(writer, nullptr) << error;
  if (!writer) return {};
  RecordingDevice::Report report;
  if (errors != nullptr) report = [errors](std::string_view line) { *errors += line; };
  RecordingDevice device(inner, *writer, std::move(report));
  UseLanguage(language);
  exit_code = RunGame(device);
  UseLanguage(kDefaultLanguage);
  return log.str();
}

TEST(RecordingDevice, AGameReplaysInTheHarnessWithTheSameStateAtEveryKeyRead) {
  const TempDir dir("kotir-rec");
  const fs::path recording = dir.path() / "game.rec";
  int exit_code = -1;
  const std::string played = RecordOnHarness(kGame, recording, exit_code);
  EXPECT_EQ(exit_code, 0);

  const ReplayRun replay = testing::RunReplay({"--script", recording.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.err;
  EXPECT_EQ(replay.err, "");
  ASSERT_GT(replay.log_lines.size(), 10U);
  EXPECT_EQ(replay.log_lines, Lines(played));
  EXPECT_EQ(replay.last()["DaysPlayed"].number, 3);
}

TEST(RecordingDevice, ADiskThatFillsUpIsReportedOnceAndTheGameGoesOnUnrecorded) {
  const TempDir dir("kotir-rec");
  int exit_code = -1;
  const std::string unlimited = RecordOnHarness(kGame, dir.path() / "whole.rec", exit_code);
  ASSERT_EQ(exit_code, 0);
  ASSERT_GT(fs::file_size(dir.path() / "whole.rec"), 300U);
  // Room for the header and a few keys of the game.
  const fs::path recording = dir.path() / "full.rec";
  const std::optional<std::string> report = testing::WithFileSizeLimit(150, [&] {
    std::string errors;
    int code = -1;
    const std::string log = RecordOnHarness(kGame, recording, code, &errors);
    return "exit " + std::to_string(code) + (log == unlimited ? ", the whole game\n" : "\n") +
           errors;
  });
  ASSERT_TRUE(report) << "the child did not end by itself";
  EXPECT_EQ(*report, "exit 0, the whole game\nkotir: cannot write the recording " +
                         recording.string() + ": File too large; the game goes on unrecorded\n");
  // What did reach the disk replays as far as it goes.
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ReadScriptFile(recording.string(), file, error)) << error;
  EXPECT_GT(file.keys, 0);
  EXPECT_FALSE(file.complete);
}

TEST(RecordingDevice, ADiskThatFillsUpMidLineLeavesOnlyWholeLines) {
  const TempDir dir("kotir-rec");
  // Limits that fall inside the header's last line and inside key lines of different lengths.
  for (const rlim_t limit : {120, 150, 163, 177, 190, 201, 230}) {
    const fs::path recording = dir.path() / ("full-" + std::to_string(limit) + ".rec");
    const std::optional<std::string> report = testing::WithFileSizeLimit(limit, [&] {
      std::string errors;
      int code = -1;
      RecordOnHarness(kGame, recording, code, &errors);
      return errors;
    });
    ASSERT_TRUE(report) << limit << ": the child did not end by itself";
    EXPECT_NE(report->find("cannot write the recording"), std::string::npos)
        << limit << ": " << *report;
    if (!fs::exists(recording)) continue;  // full before its time was written: none left
    const std::string text = testing::ReadFileText(recording);
    EXPECT_LE(text.size(), limit);
    EXPECT_TRUE(text.empty() || text.ends_with('\n'))
        << limit << ": the recording ends mid-line: ..." << text.substr(text.rfind('\n') + 1);
  }
}

// Keys arrive as a window delivers them: several at one look, more than the keyboard buffer
// holds, and the window closed at last.
class BurstDevice : public Device {
 public:
  struct Burst {
    int idle_polls;
    std::vector<KeyEvent> keys;
    bool close = false;
  };
  std::deque<Burst> bursts;
  std::vector<std::string> log;  // as the harness would write it

  void Attach(const Surface&) override {}
  void PollKeys(KeySink& keys) override { Deliver(keys, false); }
  void WaitKeys(KeySink& keys) override { Deliver(keys, true); }
  void SetSpeaker(uint16_t) override {}
  void Delay(uint32_t) override {}
  // The recording's time, as a run fixes it.
  TimeOfDay ReadTimeOfDay() override { return kTime; }
  bool HasDisplay() override { return true; }
  int OpenGraphics(const std::string&) override { return 0; }
  void SetVideoMode(VideoMode) override {}
  void WriteText(std::string_view) override {}
  bool ReadLine(std::string&) override { return false; }
  void ClearText() override {}
  void BeforeKeyRead(int keys_read) override {
    log.push_back("{\"keys\":" + std::to_string(keys_read) + "," + GameStateJsonFields() + "}");
  }
  void Finish(int exit_code, int keys_read) override {
    log.push_back("{\"keys\":" + std::to_string(keys_read) +
                  ",\"exit\":" + std::to_string(exit_code) + "," + GameStateJsonFields() + "}");
  }

 private:
  void Deliver(KeySink& keys, bool blocking) {
    if (bursts.empty()) throw testing::KeysExhausted{};
    Burst& next = bursts.front();
    if (!blocking && next.idle_polls-- > 0) return;
    for (const KeyEvent key : next.keys) keys.Push(key);
    if (next.close) keys.RequestBreak();
    bursts.pop_front();
  }
};

TEST(RecordingDevice, KeysInBurstsAndBeyondTheBufferReplayAsTheProgramReadThem) {
  BurstDevice inner;
  const KeyEvent digit{'7', 8};
  inner.bursts.push_back({0, {{' ', 57}}});
  inner.bursts.push_back({300, {{27, 1}, {'2', 3}, {13, 28}, {0, scan::F2}}});
  inner.bursts.push_back({40, std::vector<KeyEvent>(20, digit)});  // 15 fit
  inner.bursts.push_back({5, {{0, scan::Left}, {0, 84}, {1, 0}, {'*', 9}}});
  inner.bursts.push_back({900, {}, true});

  const TempDir dir("kotir-rec");
  const fs::path recording = dir.path() / "burst.rec";
  std::string error;
  auto writer = RecordingWriter::Create(recording.string(), kTime, error);
  ASSERT_NE(writer, nullptr) << error;
  RecordingDevice device(inner, *writer, nullptr);
  EXPECT_EQ(RunGame(device), 255);
  EXPECT_EQ(writer->keys(), 1 + 4 + 15 + 4 + 1);

  const ReplayRun replay = testing::RunReplay({"--script", recording.string()});
  EXPECT_EQ(replay.exit_code, 255) << replay.err;
  EXPECT_EQ(replay.log_lines, inner.log);
}

// The same device, knowing how many of its polls will find nothing, lets the console answer
// them.
class QuietBurstDevice : public BurstDevice {
 public:
  uint64_t quiet = 0;

  uint32_t QuietPolls(uint32_t /*wanted*/) override {
    return bursts.empty() ? 0 : static_cast<uint32_t>(std::max(bursts.front().idle_polls, 0));
  }
  void QuietPollsTaken(uint32_t polls) override {
    bursts.front().idle_polls -= static_cast<int>(polls);
    quiet += polls;
  }
};

TEST(RecordingDevice, PollsTheConsoleAnswersForTheDeviceAreRecordedAsAnyOther) {
  // kGame, a key at a time.
  const auto bursts = [](BurstDevice& inner) {
    const std::vector<std::pair<int, KeyEvent>> keys = {
        {0, {' ', 57}},        {700, {27, 1}},        {0, {'3', 4}}, {0, {13, 28}},
        {2100, {0, scan::F2}}, {50, {0, scan::Down}}, {0, {27, 1}},  {0, {'9', 10}},
        {10, {0, scan::F2}},   {0, {27, 1}},          {0, {'1', 2}}, {0, {13, 28}},
        {4000, {0, scan::F2}}, {0, {0, scan::F10}},   {5, {13, 28}}};
    for (const auto& [idle, key] : keys) inner.bursts.push_back({idle, {key}});
  };
  const TempDir dir("kotir-rec-quiet");
  const auto record = [&dir](BurstDevice& inner, const char* name) {
    std::string error;
    auto writer = RecordingWriter::Create((dir.path() / name).string(), kTime, error);
    EXPECT_NE(writer, nullptr) << error;
    RecordingDevice device(inner, *writer, nullptr);
    EXPECT_EQ(RunGame(device), 0);
    return testing::ReadFileText(dir.path() / name);
  };
  BurstDevice every;
  bursts(every);
  QuietBurstDevice quiet;
  bursts(quiet);
  const std::string polled = record(every, "every.rec");
  EXPECT_EQ(record(quiet, "quiet.rec"), polled);
  EXPECT_EQ(quiet.log, every.log);
  EXPECT_GT(quiet.quiet, 6800U);
  EXPECT_NE(polled.find("poll:4000"), std::string::npos) << polled;
}

// The player's side of a replay in a window: presses come at given polls, and what the device
// waited is summed up.
class PlayerDevice : public BurstDevice {
 public:
  uint64_t delayed_ms = 0;
  uint64_t polls = 0;
  std::deque<std::pair<uint64_t, KeyEvent>> presses;  // at poll number, the key
  std::deque<KeyEvent> own_keys;                      // once the player has taken over

  void PollKeys(KeySink& keys) override {
    ++polls;
    while (!presses.empty() && presses.front().first <= polls) {
      keys.Push(presses.front().second);
      presses.pop_front();
    }
    if (!keys.Waiting() && !own_keys.empty() && presses.empty()) TakeOwn(keys);
  }
  void WaitKeys(KeySink& keys) override {
    if (own_keys.empty()) throw testing::KeysExhausted{};
    TakeOwn(keys);
  }
  void Delay(uint32_t delay_ms) override { delayed_ms += delay_ms; }

 private:
  void TakeOwn(KeySink& keys) {
    keys.Push(own_keys.front());
    own_keys.pop_front();
  }
};

std::vector<ScriptStep> Script(const std::string& keys) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, steps, error)) << error;
  return steps;
}

TEST(PlaybackDevice, GivesTheProgramTheRecordedReadsAtTheRecordedPace) {
  PlayerDevice inner;
  PlaybackDevice device(inner, Script(kGame));
  EXPECT_EQ(RunGame(device), 0);
  EXPECT_TRUE(device.replaying());

  const ReplayRun replay = testing::RunReplay({"--time", "10:20:30.40", "--keys", kGame});
  ASSERT_EQ(replay.exit_code, 0) << replay.err;
  EXPECT_EQ(inner.log, replay.log_lines);
  // Every recorded poll looked at the window, which keeps the pace of the polls.
  EXPECT_GE(inner.polls, 700U + 2100 + 50 + 10 + 4000 + 5);
}

TEST(PlaybackDevice, AKeyPressDoublesTheSpeedAndEscHandsOverAtThatPoint) {
  PlayerDevice inner;
  inner.presses = {{3, {'x', 45}}, {5, {'y', 21}}, {40, {27, 1}}};
  inner.own_keys = {{0, scan::F10}, {13, 28}};
  PlaybackDevice device(inner, Script("Space poll:1000000 F2 F10 Enter"));
  EXPECT_EQ(RunGame(device), 0);
  EXPECT_FALSE(device.replaying());
  EXPECT_EQ(device.speed(), 4);
  // The player's F10 ended the first day long before the recording's F2 was due.
  EXPECT_LT(inner.polls, 1000U);
  EXPECT_EQ(G.DaysPlayed, 1);

  PlayerDevice sped;
  PlaybackDevice fast(sped, Script("poll:100 F2"));
  sped.presses = {{1, {'x', 45}}, {1, {'y', 21}}};
  KeyQueue keys;
  fast.PollKeys(keys);
  fast.Delay(100);
  fast.Delay(3);
  fast.Delay(1);
  EXPECT_EQ(sped.delayed_ms, 26U);  // a quarter of 104
}

TEST(ReplayScript, AGameRecordedInEnglishReplaysInEnglishUnlessToldOtherwise) {
  const TempDir dir("kotir-rec");
  const fs::path recording = dir.path() / "game.rec";
  int exit_code = -1;
  const std::vector<std::string> played =
      Lines(RecordOnHarness(kGame, recording, exit_code, nullptr, Language::kEnglish));
  EXPECT_EQ(exit_code, 0);
  const std::string english_help =
      JsonString(Utf8FromCp866(TextIn(Language::kEnglish, TextId::kHelpText)));
  ASSERT_NE(played.back().find(english_help), std::string::npos);

  const ReplayRun replay = testing::RunReplay({"--script", recording.string()});
  EXPECT_EQ(replay.exit_code, 0) << replay.err;
  EXPECT_EQ(replay.log_lines, played);

  // Told otherwise, the same game in the original's texts.
  const ReplayRun russian = testing::RunReplay({"--script", recording.string(), "--lang", "ru"});
  EXPECT_EQ(russian.exit_code, 0) << russian.err;
  EXPECT_EQ(russian.last()["TickerText"].text,
            Utf8FromCp866(TextIn(Language::kRussian, TextId::kHelpText)));
}

TEST(ReplayScript, ACutRecordingReplaysUpToItsLastWholeKeyAndSaysSo) {
  const TempDir dir("kotir-rec");
  const fs::path recording = dir.path() / "game.rec";
  int exit_code = -1;
  const std::vector<std::string> played = Lines(RecordOnHarness(kGame, recording, exit_code));
  // As a kill leaves it: eight whole key lines, and half of the next.
  const std::string whole = testing::ReadFileText(recording);
  size_t cut = 0;
  for (int line = 0; line < 10; ++line) cut = whole.find('\n', cut) + 1;
  std::ofstream(recording, std::ios::trunc) << whole.substr(0, cut + 4);

  const ReplayRun replay = testing::RunReplay({"--script", recording.string()});
  EXPECT_EQ(replay.exit_code, kReplayStopExitCode);
  EXPECT_NE(replay.err.find("has no end line"), std::string::npos) << replay.err;
  EXPECT_NE(replay.err.find("its 8 whole keys"), std::string::npos) << replay.err;
  // The same states as far as the cut file goes; then the harness's own end.
  ASSERT_GE(replay.log_lines.size(), 9U);
  ASSERT_LT(replay.log_lines.size(), played.size());
  for (size_t i = 0; i + 1 < replay.log_lines.size(); ++i) {
    EXPECT_EQ(replay.log_lines[i], played[i]) << i;
  }
  EXPECT_EQ(replay.last()["exit"].number, kReplayStopExitCode);
}

TEST(ReplayScript, RefusesDamagedRecordingsAndClashingOptionsBeforeAnyReplay) {
  const TempDir dir("kotir-rec");
  const fs::path recording = dir.path() / "game.rec";
  int exit_code = -1;
  RecordOnHarness("Space F10 Enter", recording, exit_code);
  std::string damaged = testing::ReadFileText(recording);
  damaged[damaged.find("F10")] = 'G';
  const fs::path damaged_path = dir.path() / "damaged.rec";
  std::ofstream(damaged_path) << damaged;

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"--script", damaged_path.string()}, "refused: "},
      {{"--script", damaged_path.string()}, "line 4: the check does not match"},
      {{"--script", (dir.path() / "none.rec").string()}, "cannot open"},
      {{"--script", recording.string(), "--keys", "F2"}, "cannot both give the keys"},
      {{"--script", recording.string(), "--time", "01:02:03.04"}, "gives its own time"},
  };
  for (const Case& c : cases) {
    const ReplayRun replay = testing::RunReplay(c.args);
    EXPECT_EQ(replay.exit_code, 2) << c.says;
    EXPECT_EQ(replay.log_lines.size(), 0U) << c.says;
    EXPECT_NE(replay.err.find(c.says), std::string::npos) << replay.err;
  }
}

}  // namespace
}  // namespace kotir
