// Where two pictures of colour numbers differ, so that a device sends only that part of the
// picture on.
#pragma once

#include <cstdint>

namespace kotir {

// In picture pixels; empty when w or h is 0.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding every pixel where the two 640 x 480 pictures differ; empty
// when none does.
PixelRect ChangedRect(const uint8_t* before, const uint8_t* after);

class Surface;
// The same, looking only at the rows `after` has changed since its version `since`; `before`
// must hold the picture as it was then, outside those rows at least.
PixelRect ChangedRectSince(const uint8_t* before, const Surface& after, uint64_t since);

// The smallest rectangle holding both; an empty one adds nothing.
PixelRect Union(const PixelRect& a, const PixelRect& b);

}  // namespace kotir
