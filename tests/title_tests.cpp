// The title picture: the picture and its palette on the screen, the falling tone, the one key
// and the return to text mode; the kit's error lines and the title going on without its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/formats/pcx_format.h"
#include "game/state/game_state.h"
#include "machine/kits/pcx_kit.h"
#include "machine/seam/keyboard.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "machine/speaker/speaker.h"
#include "startup/title.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;
using testing::TestDevice;

// What the title left: the picture and colours on the screen, and the keys read.
struct Title {
  int exit_code = -1;
  std::vector<uint8_t> pixels;
  std::array<Rgb, 16> palette{};
  int keys_read = 0;
};

Title RunTitle(TestDevice& device) {
  Title title;
  title.exit_code = RunOnDevice(device, [&title] {
    ShowTitle();
    const uint8_t* p = Gfx().pixels();
    title.pixels.assign(p, p + std::ptrdiff_t{kScreenWidth} * kScreenHeight);
    title.palette = Gfx().palette();
    title.keys_read = Con().keys_read();
  });
  return title;
}

// The falling tone: 5000 Hz down to 25 Hz in steps of 25 Hz, each 1 ms, silenced after each.
void ExpectFallingTone(const TestDevice& device) {
  ASSERT_EQ(device.speaker.size(), 400u);
  const uint64_t start = device.speaker[0].frame;
  for (size_t step = 0; step < 200; ++step) {
    const SpeakerChange& on = device.speaker[2 * step];
    const SpeakerChange& off = device.speaker[2 * step + 1];
    EXPECT_EQ(on.freq_hz, 25 * (200 - step)) << "step " << step;
    EXPECT_EQ(off.freq_hz, 0) << "step " << step;
    EXPECT_EQ(on.frame, start + uint64_t(step) * kFramesPerMs) << "step " << step;
    EXPECT_EQ(off.frame, on.frame + kFramesPerMs) << "step " << step;
  }
}

TEST(ShowTitle, ShowsThePictureInItsColoursWithTheFallingToneThenOneKeyAndText) {
  std::ifstream in("Kotir.PCX", std::ios::binary);
  ASSERT_TRUE(in) << "the build draws Kotir.PCX into the tests' working directory";
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  PcxPicture picture;
  ASSERT_EQ(DecodePcx(file, picture), PcxStatus::Ok);

  TestDevice device;
  device.Extended(scan::F2);
  const Title title = RunTitle(device);
  EXPECT_EQ(title.exit_code, 0);
  EXPECT_EQ(device.text, "");
  EXPECT_EQ(G.PcxResult, 0);
  EXPECT_EQ(device.mode_changes, (std::vector<VideoMode>{VideoMode::Graphics, VideoMode::Text}));
  ExpectFallingTone(device);
  EXPECT_EQ(title.keys_read, 1) << "one byte: the scan code of F2 stays waiting";

  // The palette buffer holds the header's colours divided by 4, and the display shows them.
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(G.PcxPalette[3 * i], picture.palette[i].r / 4) << i;
    EXPECT_EQ(G.PcxPalette[3 * i + 1], picture.palette[i].g / 4) << i;
    EXPECT_EQ(G.PcxPalette[3 * i + 2], picture.palette[i].b / 4) << i;
    EXPECT_EQ(title.palette[i].r >> 2, picture.palette[i].r >> 2) << i;
  }
  // At the top left of the screen.
  int mismatches = 0;
  for (int y = 0; y < std::min(picture.height, kScreenHeight); ++y) {
    for (int x = 0; x < std::min(picture.width, kScreenWidth); ++x) {
      mismatches += title.pixels[y * kScreenWidth + x] != picture.pixels[y * picture.width + x];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Moves into an empty temporary directory for its lifetime.
class InEmptyDirectory {
 public:
  InEmptyDirectory() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~InEmptyDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
  testing::TempDir dir_{"kotir-title"};
};

TEST(ShowTitle, WithoutThePictureFileReportsTwoErrorsAndGoesOnWithToneAndKey) {
  InEmptyDirectory empty;
  TestDevice device;
  device.Type("x");
  const Title title = RunTitle(device);
  EXPECT_EQ(title.exit_code, 0);
  EXPECT_EQ(device.text, "pcxGetFilePalette error: -1\npcxFileDisplay error: -1\n");
  ExpectFallingTone(device);
  EXPECT_EQ(title.keys_read, 1);
  EXPECT_EQ(device.mode_changes, (std::vector<VideoMode>{VideoMode::Graphics, VideoMode::Text}));
  EXPECT_EQ(G.PcxResult, 0) << "the last call, back to text mode";
  // The palette is not loaded: the display keeps the standard colours, and the screen stays
  // blank in the title's mode.
  EXPECT_EQ(title.palette, kVgaPalette);
  EXPECT_EQ(std::count(title.pixels.begin(), title.pixels.end(), 0), kScreenWidth * kScreenHeight);
}

TEST(ShowTitle, ADamagedPictureIsReportedWithTheKitsCodeAndTheTitleGoesOn) {
  InEmptyDirectory empty;
  std::ofstream("Kotir.PCX", std::ios::binary) << "not a picture";
  TestDevice device;
  device.Type("x");
  const Title title = RunTitle(device);
  EXPECT_EQ(title.exit_code, 0);
  EXPECT_EQ(device.text, "pcxGetFilePalette error: " + std::to_string(pcxErrFormat) +
                             "\npcxFileDisplay error: " + std::to_string(pcxErrFormat) + "\n");
  ExpectFallingTone(device);
  EXPECT_EQ(title.keys_read, 1);
}

TEST(ShowTitle, WithoutADisplayTheTitleIsSkippedAfterTheModeError) {
  TestDevice device;
  device.has_display = false;
  const Title title = RunTitle(device);
  EXPECT_EQ(title.exit_code, 0);
  EXPECT_EQ(device.text, "pcxSetMode error: " + std::to_string(pcxErrMode) + "\n");
  EXPECT_TRUE(device.speaker.empty());
  EXPECT_EQ(title.keys_read, 0);
  EXPECT_TRUE(device.mode_changes.empty());
  EXPECT_EQ(G.PcxResult, pcxErrMode);
}

}  // namespace
}  // namespace kotir
