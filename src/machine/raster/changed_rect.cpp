// Row by row: a row that is the same is passed over eight pixels at a time (the browser's
// memcmp goes byte by byte), and only the rows drawn since the last look where the surface
// says which they are.
#include "machine/raster/changed_rect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "machine/seam/surface.h"

namespace kotir {

namespace {

bool SameRow(const uint8_t* a, const uint8_t* b) {
  static_assert(kScreenWidth % sizeof(uint64_t) == 0);
  for (int x = 0; x < kScreenWidth; x += static_cast<int>(sizeof(uint64_t))) {
    uint64_t u = 0, v = 0;
    std::memcpy(&u, a + x, sizeof u);
    std::memcpy(&v, b + x, sizeof v);
    if (u != v) return false;
  }
  return true;
}

// Compares rows first..last only.
PixelRect ChangedRows(const uint8_t* before, const uint8_t* after, int first, int last) {
  int y1 = -1, y2 = -1;
  int x1 = kScreenWidth, x2 = -1;
  for (int y = first; y <= last; ++y) {
    const uint8_t* a = before + static_cast<ptrdiff_t>(y) * kScreenWidth;
    const uint8_t* b = after + static_cast<ptrdiff_t>(y) * kScreenWidth;
    if (SameRow(a, b)) continue;
    if (y1 < 0) y1 = y;
    y2 = y;
    int left = 0, right = kScreenWidth - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    x1 = std::min(x1, left);
    x2 = std::max(x2, right);
  }
  if (y1 < 0) return {};
  return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

}  // namespace

PixelRect ChangedRect(const uint8_t* before, const uint8_t* after) {
  return ChangedRows(before, after, 0, kScreenHeight - 1);
}

PixelRect ChangedRectSince(const uint8_t* before, const Surface& after, uint64_t since) {
  int first = 0, last = kScreenHeight - 1;
  while (first <= last && after.row_version(first) <= since) ++first;
  while (last >= first && after.row_version(last) <= since) --last;
  if (first > last) return {};
  return ChangedRows(before, after.pixels(), first, last);
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  const int x2 = std::max(a.x + a.w, b.x + b.w), y2 = std::max(a.y + a.h, b.y + b.h);
  return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace kotir
