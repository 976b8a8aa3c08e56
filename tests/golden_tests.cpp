// The trading screen of day 1 under a fixed time of day, through the harness, compared pixel
// by pixel with the screenshot kept in tests/golden.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_device.h"

namespace {

namespace fs = std::filesystem;

struct Image {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool ReadPng(const fs::path& path, Image& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  image.width = png.width;
  image.height = png.height;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    error = png.message;
    return false;
  }
  return true;
}

TEST(Golden, Day1UnderAFixedTime) {
  char name[] = "/tmp/kotir-golden-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path dir = name;
  // In the build directory, where the title picture lies.
  const std::string command = "cd '" KOTIR_BUILD_DIR "' && '" KOTIR_REPLAY
                              "' --time 12:00:00.00 --keys 'Enter shot:day1' --shots '" +
                              dir.string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kotir::kReplayStopExitCode);

  Image actual, golden;
  std::string error;
  ASSERT_TRUE(ReadPng(dir / "day1.png", actual, error)) << error;
  ASSERT_TRUE(ReadPng(fs::path(KOTIR_TESTS_DIR) / "golden" / "day1.png", golden, error)) << error;
  ASSERT_EQ(actual.width, 640u);
  ASSERT_EQ(actual.height, 480u);
  ASSERT_EQ(golden.width, actual.width);
  ASSERT_EQ(golden.height, actual.height);

  int differing = 0;
  std::ostringstream first;
  for (unsigned y = 0; y < actual.height; ++y) {
    for (unsigned x = 0; x < actual.width; ++x) {
      const size_t at = (static_cast<size_t>(y) * actual.width + x) * 3;
      if (actual.rgb[at] == golden.rgb[at] && actual.rgb[at + 1] == golden.rgb[at + 1] &&
          actual.rgb[at + 2] == golden.rgb[at + 2]) {
        continue;
      }
      if (++differing <= 5) first << " (" << x << "," << y << ")";
    }
  }
  EXPECT_EQ(differing, 0) << "pixels differ from tests/golden/day1.png, first at" << first.str()
                          << "; the new picture is kept in " << dir;
  if (differing == 0) fs::remove_all(dir);
}

}  // namespace
