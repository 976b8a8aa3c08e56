// An expected picture for the screen tests, built straight from the font table and from
// rectangles, so that a test does not compare the drawing operations with themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "machine/seam/surface.h"
#include "support/screen_text.h"

namespace kotir::testing {

struct Rect {
  int x1, y1, x2, y2;  // corners inclusive
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// A copy of any surface's picture (a scratch one outside the running program, too).
Picture PictureOf(const Surface& surface);

class ExpectedPicture {
 public:
  explicit ExpectedPicture(uint8_t paper = 0);
  explicit ExpectedPicture(const Picture& start) : picture_(start) {}

  void Fill(const Rect& r, uint8_t color);
  // Only the glyph pixels, as the game's text is drawn; `cp866` bytes.
  void Text(int x, int y, std::string_view cp866, int magnification, uint8_t color);
  uint8_t at(int x, int y) const { return picture_.at(x, y); }
  const Picture& picture() const { return picture_; }

  // Every pixel of `area` outside the `except` rectangles is as expected.
  ::testing::AssertionResult Matches(const Picture& actual, const Rect& area,
                                     std::initializer_list<Rect> except = {}) const;

 private:
  Picture picture_;
};

}  // namespace kotir::testing
