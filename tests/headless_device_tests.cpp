// The headless device in runs of the program, driven by small routines of the tests' own: key
// delivery, the end of the script, Ctrl-Break, the recording, screenshots and the log.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/formats/cp866.h"
#include "devices/headless/headless_device.h"
#include "game/game_run.h"
#include "machine/kits/exit_chain.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::PngImage;
using testing::ReadPng;

std::vector<ScriptStep> Script(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, steps, error)) << error;
  return steps;
}

// A directory of its own for each test, removed afterwards.
class HeadlessDeviceTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  const testing::TempDir temp_{"kotir-headless"};
  const fs::path& dir_ = temp_.path();
};

// Polls until a key is waiting, recording each poll's answer in `seen`, then reads one byte;
// forever.
std::function<void()> PollAndReadForever(std::vector<int>& seen) {
  return [&seen] {
    for (;;) {
      bool pressed = false;
      while (!pressed) {
        pressed = Con().KeyPressed();
        seen.push_back(pressed ? 1 : 0);
        // The device hands over one key at a time, only into an empty queue.
        if (Con().keys().waiting_keys() > 1) seen.push_back(-1);
      }
      seen.push_back(100 + Con().ReadKey());
    }
  };
}

// Blocking reads only, each byte into `seen`.
std::function<void()> ReadForever(std::vector<int>& seen) {
  return [&seen] {
    for (;;) seen.push_back(Con().ReadKey());
  };
}

// Reports on the console, as a handler takes nothing.
void ExitHandler() { Con().WriteLine("exit handler"); }

TEST_F(HeadlessDeviceTest, KeysComeOneAtATimeAndIdlePollsFindNothing) {
  HeadlessOptions options;
  options.script = Script("A poll:3 B poll:1 F2 Alt-x");
  HeadlessDevice device(std::move(options));
  std::vector<int> seen;
  EXPECT_THROW(RunGame(device, PollAndReadForever(seen)), RunStop);
  // An extended key reads as 0 and then its scan code, which needs no key of its own. The
  // poll after the last key never returns: the stop is thrown inside it.
  const std::vector<int> expected = {1, 100 + 'A', 0, 0,        0, 1,       100 + 'B', 0,
                                     1, 100 + 0,   1, 100 + 60, 1, 100 + 0, 1,         100 + 45};
  EXPECT_EQ(seen, expected);
}

TEST_F(HeadlessDeviceTest, BlockingReadsDoNotWaitOutIdlePolls) {
  HeadlessOptions options;
  options.script = Script("poll:5 1 poll:2 Down");
  HeadlessDevice device(std::move(options));
  std::vector<int> seen;
  EXPECT_THROW(RunGame(device, ReadForever(seen)), RunStop);
  EXPECT_EQ(seen, (std::vector<int>{'1', 0, scan::Down}));
}

TEST_F(HeadlessDeviceTest, CtrlBreakEndsTheProgramWith255ThroughTheExitChain) {
  std::ostringstream log, output;
  HeadlessOptions options;
  options.script = Script("7 Ctrl-Break 8");
  options.log = &log;
  options.output = &output;
  HeadlessDevice device(std::move(options));
  std::vector<int> seen;
  EXPECT_EQ(RunGame(device,
                    [&seen] {
                      ExitProc = ExitHandler;
                      ReadForever(seen)();
                    }),
            255);
  EXPECT_EQ(output.str(), "exit handler\n");
  EXPECT_EQ(seen, std::vector<int>{'7'});
  EXPECT_EQ(log.str(), "{\"keys\":0}\n{\"keys\":1}\n{\"keys\":1,\"exit\":255}\n");
}

TEST_F(HeadlessDeviceTest, TheEndOfTheScriptStopsWithoutTheExitChain) {
  std::ostringstream log, output;
  HeadlessOptions options;
  options.script = Script("7");
  options.log = &log;
  options.output = &output;
  options.shots_dir = dir_.string();
  options.state_fields = [] { return std::string("\"Day\":4"); };
  HeadlessDevice device(std::move(options));
  std::vector<int> seen;
  EXPECT_THROW(RunGame(device,
                       [&seen] {
                         ExitProc = ExitHandler;
                         ReadForever(seen)();
                       }),
               RunStop);
  EXPECT_EQ(output.str(), "") << "no exit handler ran";
  EXPECT_TRUE(fs::is_regular_file(Path("end.png")));
  EXPECT_EQ(log.str(),
            "{\"keys\":0,\"Day\":4}\n{\"keys\":1,\"Day\":4}\n"
            "{\"keys\":1,\"exit\":3,\"Day\":4}\n");
}

// Two key reads, a line read, the end.
void KeysThenLine() {
  Con().ReadKey();
  Con().ReadKey();
  const std::string line = Con().ReadLine(255);
  Con().WriteLine(line + "!");
  Con().ClrScr();
  Con().WriteLine(Cp866("Да"));
}

TEST_F(HeadlessDeviceTest, LogsAtEveryKeyAndLineReadAndAtTheEnd) {
  std::ostringstream log;
  std::istringstream input("path\r\nmore\n");
  std::ostringstream output;
  int state_calls = 0;
  HeadlessOptions options;
  options.script = Script("F2");
  options.log = &log;
  options.input = &input;
  options.output = &output;
  options.state_fields = [&state_calls] { return "\"Day\":" + std::to_string(++state_calls); };
  HeadlessDevice device(std::move(options));
  EXPECT_EQ(RunGame(device, KeysThenLine), 0);
  EXPECT_EQ(log.str(),
            "{\"keys\":0,\"Day\":1}\n{\"keys\":1,\"Day\":2}\n{\"keys\":2,\"Day\":3}\n"
            "{\"keys\":2,\"exit\":0,\"Day\":4}\n");
  // Console text passes as UTF-8; clearing a stream that is no terminal does nothing.
  EXPECT_EQ(output.str(), "path!\nДа\n");
}

void LineUntilTheEnd() {
  for (;;) Con().WriteLine(Con().ReadLine(255));
}

TEST_F(HeadlessDeviceTest, ConsoleInputEndsAsCtrlBreakAndATerminalIsCleared) {
  std::istringstream input("one\ntwo");
  std::ostringstream output;
  HeadlessOptions options;
  options.input = &input;
  options.output = &output;
  options.output_is_terminal = true;
  HeadlessDevice device(std::move(options));
  EXPECT_EQ(RunGame(device,
                    [] {
                      Con().ClrScr();
                      LineUntilTheEnd();
                    }),
            255);
  EXPECT_EQ(output.str(), "\x1b[H\x1b[2Jone\ntwo\n");
}

TEST(HeadlessGraphics, OpenGraphicsFollowsTheScenario) {
  using Kind = GraphicsScenario::Kind;
  struct Case {
    GraphicsScenario scenario;
    bool display;
    std::vector<int> results;
  };
  const std::vector<Case> cases = {
      {{Kind::Ok, 0}, true, {0, 0}},           {{Kind::Absent, 0}, false, {-2, -2}},
      {{Kind::MissingDriver, 0}, true, {0}},   {{Kind::MissingDriver, 2}, true, {-3, -3, 0, 0}},
      {{Kind::Error, -4}, true, {-4, -4, -4}},
  };
  for (const Case& c : cases) {
    HeadlessOptions options;
    options.graphics = c.scenario;
    HeadlessDevice device(std::move(options));
    EXPECT_EQ(device.HasDisplay(), c.display);
    std::vector<int> results;
    for (size_t i = 0; i < c.results.size(); ++i) results.push_back(device.OpenGraphics(""));
    EXPECT_EQ(results, c.results) << static_cast<int>(c.scenario.kind) << " " << c.scenario.value;
  }
}

// The data of a 48 kHz mono 16-bit WAV file; fails the test on any other format.
std::vector<int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto u16 = [&](size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | (uint32_t(u16(at + 2)) << 16); };
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u16(22), 1);       // mono
  EXPECT_EQ(u32(24), 48000u);  // frames per second
  EXPECT_EQ(u16(34), 16);      // bits per sample
  EXPECT_EQ(u32(40), bytes.size() - 44);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
  return samples;
}

// Sign changes within [first, last): twice the periods of a square wave.
int SignChanges(const std::vector<int16_t>& s, size_t first, size_t last) {
  int changes = 0;
  int sign = 0;
  for (size_t i = first; i < last; ++i) {
    const int now = s[i] > 0 ? 1 : (s[i] < 0 ? -1 : 0);
    if (now != 0 && sign != 0 && now != sign) ++changes;
    if (now != 0) sign = now;
  }
  return changes;
}

bool Silent(const std::vector<int16_t>& s, size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) {
    if (s[i] != 0) return false;
  }
  return true;
}

void ClickThenPause() {
  Con().Sound(1200);
  Con().Delay(9);
  Con().NoSound();
  Con().Delay(100);
}

TEST_F(HeadlessDeviceTest, TheRecordingLastsAsLongAsTheDelays) {
  HeadlessOptions options;
  options.wav_path = Path("click.wav");
  HeadlessDevice device(std::move(options));
  ASSERT_EQ(RunGame(device, ClickThenPause), 0);
  const std::vector<int16_t> wav = ReadWav(Path("click.wav"));
  ASSERT_EQ(wav.size(), 5232u);  // 109 ms
  EXPECT_EQ(device.recorded_frames(), wav.size());
  // 9 ms of 1200 Hz are 10.8 periods; the fade-out after the off frame is the tone's last part.
  EXPECT_NEAR(SignChanges(wav, 0, 432 + SpeakerSynth::kFadeFrames), 21, 1);
  EXPECT_FALSE(Silent(wav, 420, 432));
  EXPECT_TRUE(Silent(wav, 432 + SpeakerSynth::kFadeFrames, wav.size()));
}

void SilenceToneSilence() {
  Con().Delay(50);
  Con().Sound(1000);
  Con().Delay(20);
  Con().NoSound();
  Con().Delay(30);
  // A flood of changes at one instant: only the last one sounds, and none is lost.
  for (int i = 0; i < 10000; ++i) Con().Sound(static_cast<uint16_t>(100 + i % 3000));
  Con().Sound(2000);
  Con().Delay(10);
  Con().NoSound();
}

TEST_F(HeadlessDeviceTest, TonesSoundWhereTheDelaysPutThem) {
  HeadlessOptions options;
  options.wav_path = Path("tones.wav");
  HeadlessDevice device(std::move(options));
  ASSERT_EQ(RunGame(device, SilenceToneSilence), 0);
  const std::vector<int16_t> wav = ReadWav(Path("tones.wav"));
  ASSERT_EQ(wav.size(), 110u * 48);
  EXPECT_TRUE(Silent(wav, 0, 2400));
  EXPECT_FALSE(Silent(wav, 2400, 2410));
  EXPECT_NEAR(SignChanges(wav, 2400, 3360), 40, 1);
  EXPECT_TRUE(Silent(wav, 3360 + SpeakerSynth::kFadeFrames, 4800));
  EXPECT_NEAR(SignChanges(wav, 4800, 5280), 40, 1);
}

TEST_F(HeadlessDeviceTest, WithoutAWavFileNothingIsRecorded) {
  HeadlessDevice device(HeadlessOptions{});
  ASSERT_EQ(RunGame(device, ClickThenPause), 0);
  EXPECT_EQ(device.clock_frames(), 5232u);
  EXPECT_EQ(device.recorded_frames(), 0u);
}

// The bit depth and colour type of a PNG file as written, from its header.
std::pair<int, int> DepthAndColourType(const fs::path& path) {
  const std::string bytes = testing::ReadFileText(path);
  if (bytes.size() < 26) return {0, 0};
  return {static_cast<uint8_t>(bytes[24]), static_cast<uint8_t>(bytes[25])};
}

uint8_t KnownColor(int x, int y) { return static_cast<uint8_t>((x / 40 + y / 30 * 3) % 16); }

// A known picture, shot at the first ask; then a changed pixel, shot at the next.
void DrawAndWait() {
  Surface& gfx = Gfx();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) gfx.set_pixel(x, y, KnownColor(x, y));
  }
  gfx.SetBkColor(2);
  gfx.set_palette_entry(5, {1, 2, 3});
  while (!Con().KeyPressed()) {
  }
  Con().ReadKey();
  gfx.set_pixel(639, 479, 15);
  while (!Con().KeyPressed()) {
  }
}

TEST_F(HeadlessDeviceTest, ShotsShowThePictureThroughItsPaletteWhenTheProgramAsks) {
  HeadlessOptions options;
  options.script = Script("shot:before Enter shot:after");
  options.shots_dir = dir_.string();
  HeadlessDevice device(std::move(options));
  EXPECT_THROW(RunGame(device, DrawAndWait), RunStop);

  const PngImage before = ReadPng(Path("before.png"));
  ASSERT_TRUE(before.ok()) << before.error;
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(before.height, 480);
  EXPECT_EQ(DepthAndColourType(Path("before.png")), std::make_pair(8, PNG_COLOR_TYPE_RGB));
  int mismatches = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint8_t c = KnownColor(x, y);
      const Rgb want = c == 0 ? kVgaPalette[2] : (c == 5 ? Rgb{1, 2, 3} : kVgaPalette[c]);
      if (!(before.at(x, y) == want) && ++mismatches <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " of colour " << int(c);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(before.at(639, 479), kVgaPalette[KnownColor(639, 479)]);

  const PngImage after = ReadPng(Path("after.png"));
  ASSERT_EQ(after.pixels.size(), before.pixels.size());
  EXPECT_EQ(after.at(639, 479), kVgaPalette[15]);
  EXPECT_EQ(ReadPng(Path("end.png")).pixels, after.pixels);
}

TEST_F(HeadlessDeviceTest, AShotThatCannotBeWrittenEndsTheRun) {
  std::ostringstream errors;
  HeadlessOptions options;
  options.script = Script("shot:lost");
  options.shots_dir = Path("missing");
  options.errors = &errors;
  HeadlessDevice device(std::move(options));
  std::vector<int> seen;
  int exit_code = 0;
  try {
    RunGame(device, ReadForever(seen));
  } catch (const RunStop& stop) {
    exit_code = stop.exit_code;
  }
  EXPECT_EQ(exit_code, kReplayOutputFailedExitCode);
  EXPECT_NE(errors.str().find(Path("missing/lost.png")), std::string::npos) << errors.str();
  EXPECT_EQ(errors.str().find(Path("missing/end.png")), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace kotir
