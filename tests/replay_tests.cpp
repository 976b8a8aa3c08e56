// kotir-replay: its command line, and whole runs of the game through the binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kotir_version.h"
#include "platform/headless/replay_options.h"
#include "platform/surface.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;

bool Parse(const std::vector<std::string>& args, ReplayOptions& options, std::string& error) {
  return ParseReplayOptions(args, options, error);
}

TEST(ReplayCommandLine, EveryOptionIsTaken) {
  ReplayOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"--time", "23:59:07.99", "--keys", "Enter shot:a F10", "--shots=out", "--wav",
                     "a.wav", "--log=l.jsonl", "--graphics", "missing-driver:2"},
                    options, error))
      << error;
  ASSERT_TRUE(options.time_of_day.has_value());
  EXPECT_EQ(options.time_of_day->hour, 23);
  EXPECT_EQ(options.time_of_day->minute, 59);
  EXPECT_EQ(options.time_of_day->second, 7);
  EXPECT_EQ(options.time_of_day->hundredths, 99);
  ASSERT_EQ(options.script.size(), 3u);
  EXPECT_EQ(options.script[1].shot_name, "a");
  EXPECT_EQ(options.shots_dir, "out");
  EXPECT_EQ(options.wav_path, "a.wav");
  EXPECT_EQ(options.log_path, "l.jsonl");
  EXPECT_EQ(options.graphics.kind, GraphicsScenario::Kind::MissingDriver);
  EXPECT_EQ(options.graphics.value, 2);

  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_FALSE(options.time_of_day.has_value());
  EXPECT_TRUE(options.script.empty());
  EXPECT_EQ(options.graphics.kind, GraphicsScenario::Kind::Ok);
  EXPECT_TRUE(options.shots_dir.empty() && options.wav_path.empty() && options.log_path.empty());
}

TEST(ReplayCommandLine, GraphicsScenarios) {
  using Kind = GraphicsScenario::Kind;
  const std::vector<std::tuple<const char*, Kind, int>> good = {
      {"ok", Kind::Ok, 0},
      {"absent", Kind::Absent, 0},
      {"missing-driver:0", Kind::MissingDriver, 0},
      {"missing-driver:3", Kind::MissingDriver, 3},
      {"error:-4", Kind::Error, -4},
      {"error:-32768", Kind::Error, -32768},
  };
  for (const auto& [text, kind, value] : good) {
    GraphicsScenario scenario;
    ASSERT_TRUE(ParseGraphicsScenario(text, scenario)) << text;
    EXPECT_EQ(scenario.kind, kind) << text;
    EXPECT_EQ(scenario.value, value) << text;
  }
  for (const char* text :
       {"", "OK", "absent:1", "missing-driver", "missing-driver:", "missing-driver:-1",
        "missing-driver:x", "missing-driver:+1", "error:", "error:0", "error:-0", "error:4",
        "error:-32769", "error:-4x", "error"}) {
    GraphicsScenario scenario;
    EXPECT_FALSE(ParseGraphicsScenario(text, scenario)) << text;
  }
}

TEST(ReplayCommandLine, TimesOfDay) {
  TimeOfDay time;
  ASSERT_TRUE(ParseTimeOfDay("00:00:00.00", time));
  EXPECT_EQ(time.hour + time.minute + time.second + time.hundredths, 0);
  for (const char* text :
       {"", "24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00", "1:00:00.00", "12:00:00.000",
        "12-00-00.00", "12:00:00,00", "-1:00:00.00", "+1:00:00.00", "ab:cd:ef.gh"}) {
    EXPECT_FALSE(ParseTimeOfDay(text, time)) << text;
  }
}

TEST(ReplayCommandLine, BadCommandLinesAreRefusedWithAReason) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--time"}, "--time"},
      {{"--time", "12:00"}, "12:00"},
      {{"--keys", "Enter poll:x"}, "poll:x"},
      {{"--keys", "shot:a"}, "--shots"},
      {{"--graphics", "maybe"}, "maybe"},
      {{"--wav", ""}, "--wav"},
      {{"--log="}, "--log"},
      {{"--frobnicate", "1"}, "--frobnicate"},
      {{"extra"}, "extra"},
      {{"--keys", "a", "--keys", "b"}, "twice"},
  };
  for (const auto& [args, reason] : bad) {
    ReplayOptions options;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error)) << args[0];
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// What one run of the binary left.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ReplayBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kotir-replay-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the binary in the build directory, where the title picture lies.
  RunResult Replay(std::vector<std::string> args, const std::string& input = "") {
    const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    args.insert(args.begin(), KOTIR_REPLAY);
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      const int in_fd = open(in.c_str(), O_RDONLY);
      const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(KOTIR_BUILD_DIR) != 0) _exit(120);
      dup2(in_fd, 0);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      execv(argv[0], argv.data());
      _exit(121);
    }
    RunResult run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      run.exit_code = WEXITSTATUS(status);
    }
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadFile(dir_ / "log.jsonl"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

// A fixed time of day, so that every run draws the same prices.
const std::string kTime = "10:20:30.40";

TEST_F(ReplayBinaryTest, HelpAndVersionAnswerOnStandardOutputAndRunNothing) {
  const RunResult version = Replay({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("kotir-replay ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(std::string(kVersion).starts_with("1.")) << kVersion;

  const RunResult help = Replay({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kReplayUsage);
  EXPECT_EQ(help.err, "");

  const RunResult bad = Replay({"--verison"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("kotir-replay: unknown option '--verison'\n")) << bad.err;
}

TEST_F(ReplayBinaryTest, F10OnDayOneEndsTheGameWithItsResults) {
  const RunResult run =
      Replay({"--time", kTime, "--keys", "Enter F10 Enter", "--log", Path("log.jsonl")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = LogLines();
  // The title's key, F10 as two bytes, the results' key, and the end.
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("{\"keys\":" + std::to_string(i) + ",\"InitialSum\":"))
        << lines[i].substr(0, 80);
    EXPECT_EQ(lines[i].find("\"exit\""), std::string::npos);
  }
  EXPECT_TRUE(lines.back().starts_with("{\"keys\":4,\"exit\":0,")) << lines.back().substr(0, 80);
  EXPECT_NE(lines.back().find(",\"DaysPlayed\":1,"), std::string::npos);
  EXPECT_NE(lines.back().find(",\"Balance\":5000,"), std::string::npos);
  EXPECT_EQ(lines.back().back(), '}');
}

struct PngSize {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

PngSize ReadPng(const std::string& path) {
  PngSize png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return png;
  image.format = PNG_FORMAT_RGB;
  png.width = image.width;
  png.height = image.height;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) png.rgb.clear();
  return png;
}

TEST_F(ReplayBinaryTest, AScriptThatRunsOutStopsWithThreeAndAFinalShot) {
  const RunResult run = Replay(
      {"--time", kTime, "--keys", "Enter", "--shots", Path("shots"), "--log", Path("log.jsonl")});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  const PngSize end = ReadPng(Path("shots/end.png"));
  ASSERT_EQ(end.width, 640u);
  ASSERT_EQ(end.height, 480u);
  ASSERT_EQ(end.rgb.size(), 640u * 480 * 3);
  // The trading screen stands, its background of colour 0 shown green.
  const Rgb green = kVgaPalette[2];
  size_t green_pixels = 0;
  for (size_t i = 0; i < end.rgb.size(); i += 3) {
    if (end.rgb[i] == green.r && end.rgb[i + 1] == green.g && end.rgb[i + 2] == green.b) {
      ++green_pixels;
    }
  }
  EXPECT_GT(green_pixels, 640u * 480 / 10);
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("{\"keys\":1,\"exit\":3,\"InitialSum\":5000,\"Day\":1,"))
      << lines.back().substr(0, 80);
}

TEST_F(ReplayBinaryTest, CtrlBreakOnDayOneEndsWith255) {
  const RunResult run =
      Replay({"--time", kTime, "--keys", "Enter 5 Ctrl-Break Enter", "--log", Path("log.jsonl")});
  EXPECT_EQ(run.exit_code, 255) << run.err;
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("{\"keys\":2,\"exit\":255,")) << lines.back().substr(0, 80);
  EXPECT_NE(lines.back().find(",\"DaysPlayed\":0,"), std::string::npos);
}

TEST_F(ReplayBinaryTest, GraphicsStartMeetsWhatTheCommandLineSays) {
  struct Case {
    std::string graphics, input;
    int exit_code;
    std::string out;
  };
  const std::string prompt = "Enter full path to BGI driver or type <Ctrl-Break> to quit:\n";
  const std::vector<Case> cases = {
      {"absent", "", 1, "Graphics error: Graphics hardware not detected\n"},
      {"error:-4", "", 1, "Graphics error: Invalid device driver file (EGAVGA.BGI)\n"},
      // Standard input answers the driver prompt; its end acts as Ctrl-Break.
      {"missing-driver:1", "C:\\DRIVERS\n", 0,
       "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + prompt + "\n"},
      {"missing-driver:1", "", 255,
       "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + prompt},
  };
  for (const Case& c : cases) {
    const RunResult run =
        Replay({"--time", kTime, "--keys", "Enter F10 Enter", "--graphics", c.graphics}, c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.graphics << ": " << run.err;
    // Without a display the title cannot show and says so first.
    EXPECT_TRUE(run.out.ends_with(c.out)) << c.graphics << ":\n" << run.out;
  }
}

TEST_F(ReplayBinaryTest, TheRecordingLastsAsLongAsTheRunsDelays) {
  const RunResult run =
      Replay({"--time", kTime, "--keys", "Enter 5 Enter F10 Enter", "--wav", Path("game.wav")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string wav = ReadFile(dir_ / "game.wav");
  // The title's falling tone, two clicks, the results' rising tone.
  constexpr size_t kFrames = (200 + 9 + 9 + 200) * 48;
  ASSERT_EQ(wav.size(), 44 + 2 * kFrames);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

TEST_F(ReplayBinaryTest, ABadCommandLineRunsNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--keys", "Enter poll:x"},
        std::vector<std::string>{"--time", "25:00:00.00", "--keys", "Enter F10 Enter"},
        std::vector<std::string>{"--log", "/nonexistent-dir/log.jsonl"}}) {
    const RunResult run = Replay(args);
    EXPECT_EQ(run.exit_code, 2) << args[1];
    EXPECT_TRUE(run.err.starts_with("kotir-replay: ")) << run.err;
    EXPECT_EQ(run.out, "") << args[1];
  }
}

}  // namespace
}  // namespace kotir
