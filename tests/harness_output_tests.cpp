// The harness's outputs: a log, recording or screenshot that cannot be written ends the run
// with its own exit code and a message, and the recording streams to its file in bounded
// memory and stops before the WAV format's limit, saying how long it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arranged_child.h"
#include "devices/headless/headless_device.h"
#include "game/game_run.h"
#include "machine/seam/platform.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ArrangedChild;
using testing::ArrangedRun;
using testing::ReadFileText;

const std::string kTime = "10:20:30.40";

TEST(HarnessOutput, AnOutputThatCannotBeWrittenEndsTheRunWithItsOwnCode) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  const testing::TempDir dir("kotir-outputs");
  const fs::path shots = dir.path() / "shots";
  fs::create_directories(shots / "folder.png");
  fs::create_symlink("/dev/full", shots / "full.png");
  // Each of these games ends by itself with code 0 when its outputs can be written.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {"the log on a full disk",
       {"--keys", "Enter F10 Enter", "--log", "/dev/full"},
       "cannot write the log /dev/full"},
      {"the recording on a full disk",
       {"--keys", "Enter F10 Enter", "--wav", "/dev/full"},
       "cannot write the recording /dev/full"},
      {"a screenshot where a folder is",
       {"--keys", "Enter shot:folder F10 Enter", "--shots", shots.string()},
       "cannot write the screenshot " + (shots / "folder.png").string()},
      {"a screenshot on a full disk",
       {"--keys", "Enter shot:full F10 Enter", "--shots", shots.string()},
       "cannot write the screenshot " + (shots / "full.png").string()},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--time", kTime};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ReplayRun run = testing::RunReplay(args);
    EXPECT_EQ(run.exit_code, kReplayOutputFailedExitCode) << c.what;
    EXPECT_NE(run.err.find("kotir-replay: " + c.message), std::string::npos)
        << c.what << ": " << run.err;
    // A log that still works tells how the run ended.
    if (!run.log.empty()) {
      EXPECT_EQ(run.last()["exit"].number, kReplayOutputFailedExitCode) << c.what;
    }
  }
}

TEST(HarnessOutput, AFileSizeLimitEndsTheRunAsAFullDiskDoes) {
  // A limit set outside the program (prlimit --fsize, a shell's ulimit -f) must not kill it:
  // the write that passes it fails, and the run says so with its own code.
  const testing::TempDir dir("kotir-fsize");
  constexpr unsigned long kLimitBytes = 2000;
  const struct {
    const char* what;
    const char* option;
    const char* file;
    std::string message;
  } kCases[] = {
      {"the log", "--log", "log.jsonl", "cannot write the log "},
      {"the recording", "--wav", "game.wav", "cannot write the recording "},
  };
  for (const auto& c : kCases) {
    const fs::path output = dir.path() / c.file;
    ArrangedChild child;
    child.args = {KOTIR_REPLAY,           "--time", kTime,          "--keys",
                  "Enter a*20 F10 Enter", c.option, output.string()};
    child.dir = dir.path().string();
    child.streams[2] = {testing::ChildStream::Kind::File, (dir.path() / "err").string()};
    child.file_size_limit_bytes = kLimitBytes;
    const ArrangedRun run = RunArranged(child);
    EXPECT_EQ(run.exit_code(), kReplayOutputFailedExitCode) << c.what << ": " << run.Describe();
    const std::string err = ReadFileText(dir.path() / "err");
    EXPECT_NE(err.find("kotir-replay: " + c.message + output.string()), std::string::npos)
        << c.what << ": " << err;
    EXPECT_EQ(fs::file_size(output), kLimitBytes) << c.what << ": written up to the limit";
  }
}

TEST(HarnessOutput, AnOutputThatCannotBeOpenedRefusesTheRunSayingWhichAndWhy) {
  const testing::TempDir dir("kotir-unopened");
  const fs::path missing = dir.path() / "missing";
  const fs::path file = dir.path() / "file";
  std::ofstream(file) << "a file, not a folder";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {"the log in a folder that does not exist",
       {"--log", (missing / "log.jsonl").string()},
       "cannot write the log " + (missing / "log.jsonl").string()},
      {"the recording in a folder that does not exist",
       {"--wav", (missing / "game.wav").string()},
       "cannot write the recording " + (missing / "game.wav").string()},
      {"the screenshots where a file is",
       {"--shots", file.string()},
       "cannot make the shots directory " + file.string()},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--time", kTime, "--keys", "Enter F10 Enter"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ReplayRun run = testing::RunReplay(args);
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_TRUE(run.err.starts_with("kotir-replay: " + c.message + "\nusage: kotir-replay"))
        << c.what << ": " << run.err;
    EXPECT_TRUE(run.log_lines.empty()) << c.what << ": no key is played";
  }
  EXPECT_FALSE(fs::exists(missing));
}

// The samples of a 48 kHz mono 16-bit WAV file whose sizes agree with its length; none if not.
std::vector<int16_t> ReadWav(const fs::path& path) {
  const std::string bytes = ReadFileText(path);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return v;
  };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || u32(4) != bytes.size() - 8 ||
      u32(40) != bytes.size() - 44) {
    ADD_FAILURE() << path << " is no whole WAV file";
    return {};
  }
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) |
                                      static_cast<uint8_t>(bytes[45 + 2 * i]) << 8);
  }
  return samples;
}

// Three seconds of a tone that changes every 10 ms, so that each part of the recording differs.
void ThreeSecondsOfTones() {
  for (int i = 0; i < 300; ++i) {
    Con().Sound(static_cast<uint16_t>(200 + 7 * i));
    Con().Delay(10);
  }
  Con().NoSound();
}

TEST(HarnessOutput, TheRecordingStopsTheRunBeforePassingItsLimit) {
  const testing::TempDir dir("kotir-wav-limit");
  HeadlessOptions whole_options;
  whole_options.wav_path = (dir.path() / "whole.wav").string();
  HeadlessDevice whole(std::move(whole_options));
  ASSERT_EQ(RunGame(whole, ThreeSecondsOfTones), 0);

  constexpr uint64_t kLimit = 48000 + 123;
  std::ostringstream errors;
  HeadlessOptions options;
  options.wav_path = (dir.path() / "limited.wav").string();
  options.wav_max_frames = kLimit;
  options.errors = &errors;
  HeadlessDevice limited(std::move(options));
  int exit_code = 0;
  try {
    RunGame(limited, ThreeSecondsOfTones);
  } catch (const RunStop& stop) {
    exit_code = stop.exit_code;
  }
  EXPECT_EQ(exit_code, kReplayOutputFailedExitCode);
  EXPECT_NE(errors.str().find("is full at 0:00:01"), std::string::npos) << errors.str();
  // The file is whole, and holds the recording up to the limit.
  const std::vector<int16_t> all = ReadWav(dir.path() / "whole.wav");
  const std::vector<int16_t> kept = ReadWav(dir.path() / "limited.wav");
  ASSERT_EQ(all.size(), 3u * 48000);
  ASSERT_EQ(kept.size(), kLimit);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
}

TEST(HarnessOutput, AFullRecordingSaysInHoursMinutesAndSecondsHowLongItIs) {
  // A minute, where the minutes first count: the WAV format's own limit is at 12:25:39.
  const testing::TempDir dir("kotir-wav-minute");
  std::ostringstream errors;
  HeadlessOptions options;
  options.wav_path = (dir.path() / "minute.wav").string();
  options.wav_max_frames = uint64_t{60} * kAudioRate_hz + 321;
  options.errors = &errors;
  HeadlessDevice device(std::move(options));
  int exit_code = 0;
  try {
    RunGame(device, [] {
      Con().Sound(440);
      Con().Delay(61'000);
      Con().NoSound();
    });
  } catch (const RunStop& stop) {
    exit_code = stop.exit_code;
  }
  EXPECT_EQ(exit_code, kReplayOutputFailedExitCode);
  EXPECT_NE(errors.str().find(" is full at 0:01:00, "), std::string::npos) << errors.str();
}

TEST(HarnessOutput, TheRecordingGoesToItsFileInBoundedMemory) {
  const testing::TempDir dir("kotir-wav-memory");
  auto replay = [&](const std::vector<std::string>& extra) {
    ArrangedChild child;
    // Ten minutes of refusal tones after the title: 57.6 MB of samples.
    child.args = {KOTIR_REPLAY, "--time", kTime, "--keys", "Enter a*3000"};
    child.args.insert(child.args.end(), extra.begin(), extra.end());
    child.dir = dir.path().string();
    return testing::RunArranged(child);
  };
  const ArrangedRun silent = replay({});
  const ArrangedRun loud = replay({"--wav", (dir.path() / "long.wav").string()});
  ASSERT_EQ(silent.exit_code(), kReplayStopExitCode) << silent.Describe();
  ASSERT_EQ(loud.exit_code(), kReplayStopExitCode) << loud.Describe();
  const uintmax_t wav_bytes = fs::file_size(dir.path() / "long.wav");
  EXPECT_GT(wav_bytes, 50u << 20);
  EXPECT_LT(loud.max_rss_kb - silent.max_rss_kb, 8 << 10)
      << "peak memory " << silent.max_rss_kb << " kB without the recording, " << loud.max_rss_kb
      << " kB with its " << wav_bytes << " bytes";
}

}  // namespace
}  // namespace kotir
