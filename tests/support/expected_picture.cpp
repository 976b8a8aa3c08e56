// Expected pictures for the screen tests.
#include "support/expected_picture.h"

#include <sstream>

#include "base/formats/font8x8.h"
#include "machine/seam/surface.h"

namespace kotir::testing {

Picture PictureOf(const Surface& surface) {
  Picture picture;
  // Copies the rows as one unbroken run, so later drawing on the surface does not change the
  // picture.
  picture.pixels.assign(surface.pixels(),
                        surface.pixels() + std::ptrdiff_t{kScreenWidth} * kScreenHeight);
  return picture;
}

ExpectedPicture::ExpectedPicture(uint8_t paper) {
  picture_.pixels.assign(size_t{kScreenWidth} * kScreenHeight, paper);
}

// Both corners belong to the rectangle. Pixels off the screen are dropped one by one, so a shape
// may hang over an edge.
void ExpectedPicture::Fill(const Rect& r, uint8_t color) {
  for (int y = r.y1; y <= r.y2; ++y) {
    for (int x = r.x1; x <= r.x2; ++x) {
      if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight) {
        picture_.pixels[y * kScreenWidth + x] = color;
      }
    }
  }
}

void ExpectedPicture::Text(int x, int y, std::string_view cp866, int magnification, uint8_t color) {
  for (size_t i = 0; i < cp866.size(); ++i) {
    // A plain char may be signed, and bytes from 0x80 up would then give a negative index.
    const auto& glyph = kFont8x8[static_cast<uint8_t>(cp866[i])];
    const int cell_x = x + static_cast<int>(i) * 8 * magnification;
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        // The highest bit is the leftmost pixel. Clear bits are skipped, so the background shows
        // through.
        if ((glyph[row] & (0x80 >> col)) == 0) continue;
        // Each font pixel becomes a square; at magnification 2, column 3 covers cell_x + 6 to
        // cell_x + 7.
        Fill({cell_x + col * magnification, y + row * magnification,
              cell_x + (col + 1) * magnification - 1, y + (row + 1) * magnification - 1},
             color);
      }
    }
  }
}

::testing::AssertionResult ExpectedPicture::Matches(const Picture& actual, const Rect& area,
                                                    std::initializer_list<Rect> except) const {
  int wrong = 0;
  std::ostringstream first;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) {
      bool skipped = false;
      for (const Rect& r : except) skipped = skipped || r.Contains(x, y);
      if (skipped || actual.at(x, y) == at(x, y)) continue;
      // All differing pixels are counted, but only the first five are described, to keep the
      // message readable.
      if (++wrong <= 5) {
        first << " (" << x << "," << y << ") is " << int{actual.at(x, y)} << " not "
              << int{at(x, y)} << ";";
      }
    }
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << wrong << " pixels differ in (" << area.x1 << "," << area.y1 << ")-(" << area.x2 << ","
         << area.y2 << "):" << first.str();
}

}  // namespace kotir::testing
