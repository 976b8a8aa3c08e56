// Row by row: a row that is the same is passed over by one comparison of memory.
#include "platform/helpers/changed_rect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/interface/surface.h"

namespace kotir {

// Finds the smallest rectangle holding every differing pixel, by widening the column bounds over
// the rows that differ; Union joins two such rectangles.
PixelRect ChangedRect(const uint8_t* before, const uint8_t* after) {
  int y1 = -1, y2 = -1;
  int x1 = kScreenWidth, x2 = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = before + static_cast<ptrdiff_t>(y) * kScreenWidth;
    const uint8_t* b = after + static_cast<ptrdiff_t>(y) * kScreenWidth;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    if (y1 < 0) y1 = y;
    y2 = y;
    // The rows are known to differ, so both scans stop inside the row without a bounds check.
    int left = 0, right = kScreenWidth - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    x1 = std::min(x1, left);
    x2 = std::max(x2, right);
  }
  if (y1 < 0) return {};
  return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle is dropped, so its position cannot stretch the result.
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  // Right and bottom edges are exclusive: x 10, w 5 and x 20, w 4 give x 10, w 14.
  const int x2 = std::max(a.x + a.w, b.x + b.w), y2 = std::max(a.y + a.h, b.y + b.h);
  return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace kotir
