// The window's icon, the same picture as the installed icons; the build draws it.
#pragma once

#include <cstdint>

namespace kotir {

struct WindowIcon {
  int width_px;
  int height_px;
  const uint8_t* rgba;  // straight red, green, blue, alpha bytes, rows top down
};

extern const WindowIcon kWindowIcon;

}  // namespace kotir
