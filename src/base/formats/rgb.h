// A colour as the pictures' palettes hold it, one byte a channel.
#pragma once

#include <cstdint>

namespace kotir {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace kotir
