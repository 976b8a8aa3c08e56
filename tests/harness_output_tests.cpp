// The harness's outputs: a log, recording or screenshot that cannot be written ends the run
// with its own exit code and a message, and the recording streams to its file in bounded
// memory and stops before the WAV format's limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/headless/headless_device.h"
#include "platform/platform.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::ChildResult;
using testing::ChildStream;
using testing::ReadFileText;
using testing::RunChild;

const std::string kTime = "10:20:30.40";

class HarnessOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kotir-outputs-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  ChildResult Replay(std::vector<std::string> args) const {
    Child child;
    args.insert(args.begin(), KOTIR_REPLAY);
    child.args = std::move(args);
    child.dir = dir_.string();
    child.streams[1] = {ChildStream::Kind::File, Path("stdout.txt")};
    child.streams[2] = {ChildStream::Kind::File, Path("stderr.txt")};
    return RunChild(child);
  }

  fs::path dir_;
};

std::string LastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line)) last = line;
  return last;
}

TEST_F(HarnessOutputTest, AnOutputThatCannotBeWrittenEndsTheRunWithItsOwnCode) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  fs::create_directories(dir_ / "shots" / "folder.png");
  fs::create_symlink("/dev/full", dir_ / "shots" / "full.png");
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
       {"--keys", "Enter F10 Enter", "--wav", "/dev/full", "--log", Path("log.jsonl")},
       "cannot write the recording /dev/full"},
      {"a screenshot where a folder is",
       {"--keys", "Enter shot:folder F10 Enter", "--shots", Path("shots"), "--log",
        Path("log.jsonl")},
       "cannot write the screenshot " + Path("shots") + "/folder.png"},
      {"a screenshot on a full disk",
       {"--keys", "Enter shot:full F10 Enter", "--shots", Path("shots"), "--log",
        Path("log.jsonl")},
       "cannot write the screenshot " + Path("shots") + "/full.png"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--time", kTime};
    args.insert(args.end(), c.args.begin(), c.args.end());
    fs::remove(dir_ / "log.jsonl");
    const ChildResult run = Replay(args);
    EXPECT_EQ(run.exit_code(), kReplayOutputFailedExitCode) << c.what << ": " << run.Describe();
    const std::string errors = ReadFileText(Path("stderr.txt"));
    EXPECT_NE(errors.find("kotir-replay: " + c.message), std::string::npos)
        << c.what << ": " << errors;
    // A log that still works tells how the run ended.
    if (fs::exists(dir_ / "log.jsonl")) {
      EXPECT_TRUE(LastLine(ReadFileText(Path("log.jsonl"))).find(",\"exit\":4,") !=
                  std::string::npos)
          << c.what;
    }
  }
}

// The samples of a 48 kHz mono 16-bit WAV file whose sizes agree with its length; none if not.
std::vector<int16_t> ReadWav(const std::string& path) {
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

TEST_F(HarnessOutputTest, TheRecordingStopsTheRunBeforePassingItsLimit) {
  HeadlessOptions whole_options;
  whole_options.wav_path = Path("whole.wav");
  HeadlessDevice whole(std::move(whole_options));
  ASSERT_EQ(RunProgram(whole, ThreeSecondsOfTones), 0);

  constexpr uint64_t kLimit = 48000 + 123;
  std::ostringstream errors;
  HeadlessOptions options;
  options.wav_path = Path("limited.wav");
  options.wav_max_frames = kLimit;
  options.errors = &errors;
  HeadlessDevice limited(std::move(options));
  int exit_code = 0;
  try {
    RunProgram(limited, ThreeSecondsOfTones);
  } catch (const ReplayStop& stop) {
    exit_code = stop.exit_code;
  }
  EXPECT_EQ(exit_code, kReplayOutputFailedExitCode);
  EXPECT_NE(errors.str().find("is full at 0:00:01"), std::string::npos) << errors.str();
  // The file is whole, and holds the recording up to the limit.
  const std::vector<int16_t> all = ReadWav(Path("whole.wav"));
  const std::vector<int16_t> kept = ReadWav(Path("limited.wav"));
  ASSERT_EQ(all.size(), 3u * 48000);
  ASSERT_EQ(kept.size(), kLimit);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
}

TEST_F(HarnessOutputTest, TheRecordingGoesToItsFileInBoundedMemory) {
  // Ten minutes of refusal tones after the title: 57.6 MB of samples.
  const std::vector<std::string> game = {"--time", kTime, "--keys", "Enter a*3000"};
  std::vector<std::string> recorded = game;
  recorded.insert(recorded.end(), {"--wav", Path("long.wav")});
  const ChildResult silent = Replay(game);
  const ChildResult loud = Replay(recorded);
  ASSERT_EQ(silent.exit_code(), kReplayStopExitCode) << silent.Describe();
  ASSERT_EQ(loud.exit_code(), kReplayStopExitCode) << loud.Describe();
  const uintmax_t wav_bytes = fs::file_size(dir_ / "long.wav");
  EXPECT_GT(wav_bytes, 50u << 20);
  EXPECT_LT(loud.max_rss_kb - silent.max_rss_kb, 8 << 10)
      << "peak memory " << silent.max_rss_kb << " kB without the recording, " << loud.max_rss_kb
      << " kB with its " << wav_bytes << " bytes";
}

}  // namespace
}  // namespace kotir
