// What a device sends on after a change: the bounds of the changed pixels, and the union of
// changes that wait for the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "machine/raster/changed_rect.h"
#include "machine/seam/surface.h"

namespace kotir {
namespace {

using Picture = std::array<uint8_t, size_t{kScreenWidth} * kScreenHeight>;

TEST(ChangedRect, BoundsEveryChangedPixelAndNothingMore) {
  Picture before{}, after{};
  EXPECT_EQ(ChangedRect(before.data(), after.data()), PixelRect{});

  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    after = before;
    int x1 = kScreenWidth, y1 = kScreenHeight, x2 = -1, y2 = -1;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      // The corners too, where a scan that stops one short would miss them.
      const int x =
          round == 0 ? (i % 2) * (kScreenWidth - 1) : static_cast<int>(rng() % kScreenWidth);
      const int y =
          round == 0 ? (i / 2 % 2) * (kScreenHeight - 1) : static_cast<int>(rng() % kScreenHeight);
      after[static_cast<size_t>(y) * kScreenWidth + x] ^= 1 + rng() % 15;
      x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
    EXPECT_EQ(ChangedRect(before.data(), after.data()),
              (PixelRect{x1, y1, x2 - x1 + 1, y2 - y1 + 1}))
        << "round " << round;
  }
}

TEST(ChangedRect, SinceAVersionLooksOnlyAtTheRowsDrawnSinceAndFindsAllOfThem) {
  Surface s;
  Picture shown{};
  auto show = [&] { std::copy(s.pixels(), s.pixels() + shown.size(), shown.begin()); };
  EXPECT_EQ(ChangedRectSince(shown.data(), s, s.version()), PixelRect{});

  s.OutTextXY(104, 66, "AB");
  s.set_pixel(639, 479, 9);
  s.set_pixel(0, 0, 3);
  EXPECT_EQ(ChangedRectSince(shown.data(), s, 0), ChangedRect(shown.data(), s.pixels()));
  EXPECT_EQ(ChangedRectSince(shown.data(), s, 0).h, 480);

  // What was drawn before the version given is the caller's, as shown already.
  show();
  const uint64_t shown_version = s.version();
  s.PutPixel(10, 200, 4);
  s.set_pixel(0, 0, 3);  // no change: no row to look at
  EXPECT_EQ(ChangedRectSince(shown.data(), s, shown_version), (PixelRect{10, 200, 1, 1}));
  show();
  const uint64_t before_fill = s.version();
  s.SetFillStyle(SolidFill, 2);
  s.FloodFill(5, 5, 15);  // all around the text, row by row
  EXPECT_EQ(ChangedRectSince(shown.data(), s, before_fill), (PixelRect{0, 0, 640, 480}));
}

TEST(ChangedRect, UnionHoldsBothAndAnEmptyOneAddsNothing) {
  const PixelRect ticker{100, 60, 441, 31}, cell{200, 300, 40, 10};
  EXPECT_EQ(Union(ticker, cell), (PixelRect{100, 60, 441, 250}));
  EXPECT_EQ(Union(cell, ticker), Union(ticker, cell));
  EXPECT_EQ(Union(PixelRect{}, cell), cell);
  EXPECT_EQ(Union(cell, PixelRect{5, 5, 0, 9}), cell);
}

}  // namespace
}  // namespace kotir
