// Reads the 8 x 8 texts of a picture of colour numbers back, for tests of what stands on
// screen: a cell matches a glyph when its pixels of the text's colour are the glyph's bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kotir::testing {

// A 640 x 480 picture of colour numbers, row by row.
struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * 640 + x); }
};

// A copy of the running program's picture (inside RunProgram only).
Picture CapturePicture();

// Whether the CP866 `text` stands at (x, y) in `color` at `magnification`.
bool ShowsText(const Picture& picture, int x, int y, std::string_view text, int color,
               int magnification = 1);

// A best-effort reading of `length` cells, in UTF-8, for failure messages: where glyphs look
// alike (Latin and Cyrillic capitals) the lower code wins; '?' for a cell that is no glyph.
std::string ReadText(const Picture& picture, int x, int y, int length, int color,
                     int magnification = 1);

}  // namespace kotir::testing
