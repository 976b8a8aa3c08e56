// Screenshots: the picture as it shows, in a new file of its own under the first free name,
// never through a planted link.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/sdl/screenshot.h"
#include "machine/seam/surface.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

// The tests call SaveScreenshot on folders below a TempDir and check which file it made, what that
// file holds and what it left untouched. When() fixes the time at 2024-03-05 07:08:09 (tm counts
// years from 1900 and months from 0), so a test can predict each candidate name and occupy it
// beforehand with a file or a link. PngRgb decodes the saved file so that it can be compared with
// Surface::ToRgb, and the fixture's "victim" file shows whether a write went through a link.
std::tm When() {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  return when;
}

// Failures return an empty vector, which cannot equal a full picture of 640 x 480 x 3 bytes, so
// the comparison in the test fails without a check of its own. The size is tested before the
// pixels are decoded; on that path the read has begun but not finished, so png_image_free must
// release what libpng holds.
std::vector<uint8_t> PngRgb(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != kScreenWidth || image.height != kScreenHeight ||
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  return rgb;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opposite corners are set, so a picture that is cut short or shifted does not match, and the
    // three unequal parts of the palette entry reveal swapped colour channels.
    surface_.set_pixel(0, 0, 15);
    surface_.set_pixel(639, 479, 4);
    surface_.set_palette_entry(4, {1, 2, 3});
    WriteFileText(dir_ / "victim", "precious");
  }

  // dir_ must stay declared before pictures_, whose initialiser uses it. SetUp does not create the
  // pictures folder.
  TempDir dir_;
  Surface surface_;
  fs::path pictures_ = dir_ / "Pictures";
};

TEST(ScreenshotName, IsTheTimeThenACount) {
  EXPECT_EQ(ScreenshotName(When(), 0), "kotir-20240305-070809.png");
  EXPECT_EQ(ScreenshotName(When(), 1), "kotir-20240305-070809-1.png");
  EXPECT_EQ(ScreenshotName(When(), 12), "kotir-20240305-070809-12.png");
}

TEST_F(ScreenshotTest, SavesThePictureAsItShowsIntoTheKotirFolder) {
  const Screenshot shot = SaveScreenshot(pictures_, When(), surface_);
  ASSERT_TRUE(shot.saved) << shot.error;
  EXPECT_EQ(shot.path, pictures_ / "kotir" / "kotir-20240305-070809.png");
  std::vector<uint8_t> expected(size_t{kScreenWidth} * kScreenHeight * 3);
  surface_.ToRgb(expected.data());
  EXPECT_EQ(PngRgb(shot.path), expected);

  // The same time gives the same first name, which is now taken, so the count goes to 1. The first
  // file is then read again to show that it was not overwritten.
  const Screenshot second = SaveScreenshot(pictures_, When(), surface_);
  ASSERT_TRUE(second.saved) << second.error;
  EXPECT_EQ(second.path.filename(), "kotir-20240305-070809-1.png");
  EXPECT_EQ(PngRgb(shot.path), expected);
}

TEST_F(ScreenshotTest, PlantedLinksAreLeftAloneUnderEveryName) {
  const fs::path folder = pictures_ / "kotir";
  fs::create_directories(folder);
  // One link leads to an existing file and the other to nothing. A check that follows links would
  // take the second name for free, and a plain open would then create the link's target, so both
  // names have to count as taken and count 2 is used.
  fs::create_symlink(dir_ / "victim", folder / ScreenshotName(When(), 0));
  fs::create_symlink(dir_ / "made-through-the-link", folder / ScreenshotName(When(), 1));
  const Screenshot shot = SaveScreenshot(pictures_, When(), surface_);
  ASSERT_TRUE(shot.saved) << shot.error;
  EXPECT_EQ(shot.path, folder / ScreenshotName(When(), 2));
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "made-through-the-link"));
}

TEST_F(ScreenshotTest, ALinkedKotirFolderIsRefused) {
  fs::create_directories(pictures_);
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", pictures_ / "kotir");
  const Screenshot shot = SaveScreenshot(pictures_, When(), surface_);
  EXPECT_FALSE(shot.saved);
  EXPECT_EQ(shot.error,
            "cannot open the folder " + (pictures_ / "kotir").string() + ": it is a symbolic link");
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));

  // Here a regular file stands where the pictures folder should be, so no folder can be made below
  // it.
  const Screenshot blocked = SaveScreenshot(dir_ / "victim", When(), surface_);
  EXPECT_FALSE(blocked.saved);
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
}

// As where the game is built and played, the program itself may be named kotir there.
TEST_F(ScreenshotTest, WithoutAPicturesFolderGoesIntoTheCurrentFolder) {
  WriteFileText(dir_ / "kotir", "the program");
  // The dangling link takes the name with count 0, so the expected file is the one with -1.
  fs::create_symlink(dir_ / "nowhere", dir_ / ScreenshotName(When(), 0));
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. It is put back before the first ASSERT, which
  // returns on failure and would otherwise leave later tests running in this folder.
  fs::current_path(dir_.path());
  const Screenshot shot = SaveScreenshot({}, When(), surface_);
  fs::current_path(before);
  ASSERT_TRUE(shot.saved) << shot.error;
  EXPECT_EQ(shot.path, fs::path(".") / "kotir-20240305-070809-1.png");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "kotir-20240305-070809-1.png"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(ReadFileText(dir_ / "kotir"), "the program");
}

}  // namespace
}  // namespace kotir
