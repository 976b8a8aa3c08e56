// The window's geometry and its change detection: what needs no display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/sdl/sdl_window.h"

namespace kotir {
namespace {

struct RectCase {
  int width, height;
  SDL_Rect expected;
};

TEST(PictureRect, WholeScalesCentredAndShrinksKeepingTheShape) {
  const RectCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1279, 959, {319, 239, 640, 480}},
      {1280, 1024, {0, 32, 1280, 960}},   {1920, 1080, {320, 60, 1280, 960}},
      {2560, 1440, {320, 0, 1920, 1440}}, {600, 480, {0, 15, 600, 450}},
      {640, 300, {120, 0, 400, 300}},
  };
  for (const RectCase& c : cases) {
    const SDL_Rect r = PictureRect(c.width, c.height);
    EXPECT_TRUE(r.x == c.expected.x && r.y == c.expected.y && r.w == c.expected.w &&
                r.h == c.expected.h)
        << c.width << "x" << c.height << " gave " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
  EXPECT_EQ(WholeScale(1920, 1040), 2);
  EXPECT_EQ(WholeScale(3840, 2160), 4);
  EXPECT_EQ(WholeScale(1279, 2000), 1);
  EXPECT_EQ(WholeScale(300, 200), 1);
}

TEST(ChangedRect, BoundsEveryChangedPixelAndNothingMore) {
  std::array<uint8_t, kScreenWidth * kScreenHeight> before{}, after{};
  SDL_Rect changed{};
  EXPECT_FALSE(ChangedRect(before.data(), after.data(), changed));

  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    after = before;
    int x1 = kScreenWidth, y1 = kScreenHeight, x2 = -1, y2 = -1;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(rng() % kScreenWidth);
      const int y = static_cast<int>(rng() % kScreenHeight);
      after[y * kScreenWidth + x] ^= 1 + rng() % 15;
      x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
    ASSERT_TRUE(ChangedRect(before.data(), after.data(), changed));
    EXPECT_EQ(changed.x, x1);
    EXPECT_EQ(changed.y, y1);
    EXPECT_EQ(changed.w, x2 - x1 + 1);
    EXPECT_EQ(changed.h, y2 - y1 + 1);
  }
}

}  // namespace
}  // namespace kotir
