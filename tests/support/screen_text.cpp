// Reading texts back from a picture through the game's own font table.
#include "support/screen_text.h"

#include <array>

#include "base/formats/cp866.h"
#include "base/formats/font8x8.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"

namespace kotir::testing {

namespace {

using Glyph = std::array<uint8_t, 8>;

// Cells reaching past the picture read as empty there.
Glyph CellMask(const Picture& picture, int x, int y, int color, int magnification) {
  Glyph mask{};
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const int px = x + col * magnification;
      const int py = y + row * magnification;
      // Tested on the block's top left pixel: one that starts left of or above the picture is
      // skipped whole, even if part of it reaches in.
      if (px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight) continue;
      bool all_set = true;
      for (int dy = 0; dy < magnification; ++dy) {
        for (int dx = 0; dx < magnification; ++dx) {
          const int sx = px + dx, sy = py + dy;
          // A block cut by the right or bottom edge is judged by its pixels on the picture alone.
          if (sx < kScreenWidth && sy < kScreenHeight && picture.at(sx, sy) != color) {
            all_set = false;
          }
        }
      }
      // Bit 7 is the leftmost column, as in the font's rows, so masks and glyphs compare directly.
      if (all_set) mask[row] |= static_cast<uint8_t>(0x80 >> col);
    }
  }
  return mask;
}

}  // namespace

Picture CapturePicture() {
  const Surface& surface = Gfx();
  Picture picture;
  picture.pixels.assign(surface.pixels(),
                        surface.pixels() + std::ptrdiff_t{kScreenWidth} * kScreenHeight);
  return picture;
}

bool ShowsText(const Picture& picture, int x, int y, std::string_view text, int color,
               int magnification) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int cell_x = x + static_cast<int>(i) * 8 * magnification;
    const uint8_t code = static_cast<uint8_t>(text[i]);
    // The whole cell must agree: an extra pixel of the colour fails as a missing one does. An
    // empty text matches anywhere.
    if (CellMask(picture, cell_x, y, color, magnification) != kFont8x8[code]) return false;
  }
  return true;
}

std::string ReadText(const Picture& picture, int x, int y, int length, int color,
                     int magnification) {
  std::string cp866;
  for (int i = 0; i < length; ++i) {
    const Glyph mask = CellMask(picture, x + i * 8 * magnification, y, color, magnification);
    char found = '?';
    // A blank is settled here because the search below starts at 33. Codes under 32 are not tried,
    // so a cell with such a glyph reads as '?' unless a later code looks the same.
    if (mask == kFont8x8[' ']) {
      found = ' ';
    } else {
      for (int code = 33; code < 256; ++code) {
        if (kFont8x8[code] == mask) {
          found = static_cast<char>(code);
          break;
        }
      }
    }
    cp866 += found;
  }
  return Utf8FromCp866(cp866);
}

}  // namespace kotir::testing
