// The drawing operations on the 640 x 480 picture: viewport and clipping, fill patterns,
// lines, arcs, ellipses, flood fill and the 8 x 8 text.
#include "machine/seam/surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <span>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "base/formats/font8x8.h"

namespace kotir {

const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace {

using Pattern = std::array<uint8_t, 8>;  // bit 7 is the leftmost pixel of a row

constexpr Pattern kSolidPattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// A grid of single lines four pixels apart.
constexpr Pattern kHatchPattern = {0x44, 0xFF, 0x44, 0x44, 0x44, 0xFF, 0x44, 0x44};
// Alternate pixels, shifted by one on every row.
constexpr Pattern kInterleavePattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

const Pattern& PatternOf(int fill_pattern) {
  switch (fill_pattern) {
    case HatchFill:
      return kHatchPattern;
    case InterleaveFill:
      return kInterleavePattern;
    default:
      return kSolidPattern;
  }
}

// Coordinates and radii are cut to these, so that the integer geometry cannot overflow;
// nothing drawn that far out could reach the screen in a way anyone would notice.
constexpr int64_t kFarCoordinate = int64_t{1} << 28;
constexpr int64_t kMaxRadius = int64_t{1} << 14;
constexpr int kMaxMagnification = 10;

int64_t Far(int v) { return std::clamp<int64_t>(v, -kFarCoordinate, kFarCoordinate); }

// n / d rounded to the nearest integer, halves away from zero; d > 0.
int64_t RoundDiv(int64_t n, int64_t d) {
  return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

// Eight pixels at once, in memory order, whatever the byte order of the machine.
uint64_t Load8(const uint8_t* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}
void Store8(uint8_t* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

constexpr uint64_t kEveryByte = 0x0101010101010101;

// A glyph row as eight mask bytes in memory order, 0xFF under every set bit.
constexpr std::array<uint64_t, 256> kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int col = 0; col < 8; ++col) {
      if ((bits & (0x80 >> col)) == 0) continue;
      // Byte `col` of the word in memory order, on either byte order.
      if constexpr (std::endian::native == std::endian::little) {
        masks[bits] |= uint64_t{0xFF} << (8 * col);
      } else {
        masks[bits] |= uint64_t{0xFF} << (8 * (7 - col));
      }
    }
  }
  return masks;
}();

// Pixels x1..x2 of a screen row as the words of eight that hold them, the words at the ends
// only in part. Rows start on a word, so the fill patterns' tiles line up with the words.
struct SpanWords {
  size_t first, last;              // the words' byte offsets in the row, divided by 8
  uint64_t first_mask, last_mask;  // 0xFF in the bytes of the span's pixels
};
static_assert(kScreenWidth % 8 == 0, "every row starts on a word");

SpanWords WordsOf(int x1, int x2) {
  SpanWords words{static_cast<size_t>(x1 / 8), static_cast<size_t>(x2 / 8),
                  kRowMasks[0xFF >> (x1 % 8)],
                  kRowMasks[static_cast<uint8_t>(0xFF << (7 - x2 % 8))]};
  if (words.first == words.last) words.first_mask &= words.last_mask;
  return words;
}

// Paints `colors` over the eight pixels at `at` where the mask's bytes are 0xFF; returns the
// bits that changed.
uint64_t PaintWord(uint8_t* at, uint64_t mask, uint64_t colors) {
  const uint64_t old = Load8(at);
  const uint64_t changed = (old ^ colors) & mask;
  Store8(at, old ^ changed);
  return changed;
}

// Paints the span on `rows` rows from `row` down, each with its tile, the tiles repeating every
// eight rows from `first_tile`; returns the bits that changed.
uint64_t PaintTiled(uint8_t* row, int rows, SpanWords words, const std::array<uint64_t, 8>& tiles,
                    int first_tile) {
  uint64_t changed = 0;
  for (int i = 0; i < rows; ++i, row += kScreenWidth) {
    const uint64_t tile = tiles[static_cast<size_t>((first_tile + i) % 8)];
    changed |= PaintWord(row + 8 * words.first, words.first_mask, tile);
    if (words.last == words.first) continue;
    // Whole words two at a time: half the loop's own instructions.
    size_t word = words.first + 1;
    for (; word + 1 < words.last; word += 2) {
      uint8_t* at = row + 8 * word;
      changed |= (Load8(at) ^ tile) | (Load8(at + 8) ^ tile);
      Store8(at, tile);
      Store8(at + 8, tile);
    }
    if (word < words.last) {
      changed |= Load8(row + 8 * word) ^ tile;
      Store8(row + 8 * word, tile);
    }
    changed |= PaintWord(row + 8 * words.last, words.last_mask, tile);
  }
  return changed;
}

// Paints `colors` over the `count` pixels whose mask byte is 0xFF; returns the bits that
// changed.
uint64_t PaintMasked(uint8_t* pixels, std::span<const uint8_t> mask, uint64_t colors) {
  uint64_t changed = 0;
  size_t i = 0;
  for (; i + 8 <= mask.size(); i += 8) changed |= PaintWord(pixels + i, Load8(&mask[i]), colors);
  for (; i < mask.size(); ++i) {
    const auto diff = static_cast<uint8_t>((pixels[i] ^ colors) & mask[i]);
    pixels[i] ^= diff;
    changed |= diff;
  }
  return changed;
}

// The pixels of one quadrant of an ellipse outline (x, y >= 0, y up), by the midpoint rule,
// from (0, ry) to (rx, 0); consecutive points are 8-connected.
template <typename Visit>
void QuadrantPoints(int64_t rx, int64_t ry, Visit visit) {
  if (rx == 0 || ry == 0) {
    for (int64_t y = ry; y > 0; --y) visit(int64_t{0}, y);
    for (int64_t x = 0; x <= rx; ++x) visit(x, int64_t{0});
    return;
  }
  const int64_t rx2 = rx * rx, ry2 = ry * ry;
  int64_t x = 0, y = ry;
  // Decision values are kept four times larger, so the midpoints' halves stay integers.
  int64_t d = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (ry2 * x < rx2 * y) {
    visit(x, y);
    ++x;
    if (d < 0) {
      d += 4 * ry2 * (2 * x + 1);
    } else {
      --y;
      d += 4 * ry2 * (2 * x + 1) - 8 * rx2 * y;
    }
  }
  d = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    visit(x, y);
    --y;
    if (d > 0) {
      d += 4 * rx2 * (1 - 2 * y);
    } else {
      ++x;
      d += 8 * ry2 * x + 4 * rx2 * (1 - 2 * y);
    }
  }
  // The rule leaves the tip of a very flat ellipse short of (rx, 0).
  for (; x <= rx; ++x) visit(x, int64_t{0});
}

}  // namespace

namespace {

// Pages of their own on Linux: calloc zeroes memory it hands out again, as a process replaying
// game after game would have it do for each game's surface.
uint8_t* ZeroedPlane() {
#ifdef __linux__
  void* at =
      mmap(nullptr, PixelPlane::kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
#else
  return static_cast<uint8_t*>(std::calloc(PixelPlane::kSize, 1));
#endif
}

}  // namespace

PixelPlane::PixelPlane() : data_(ZeroedPlane()) {
  if (data_ == nullptr) throw std::bad_alloc();
}

PixelPlane::PixelPlane(const PixelPlane& other) : PixelPlane() {
  std::memcpy(data_, other.data_, kSize);
}

PixelPlane& PixelPlane::operator=(const PixelPlane& other) {
  if (this != &other) std::memcpy(data_, other.data_, kSize);
  return *this;
}

PixelPlane::~PixelPlane() {
#ifdef __linux__
  munmap(data_, kSize);
#else
  std::free(data_);
#endif
}

void PixelPlane::fill(uint8_t value) { std::memset(data_, value, kSize); }

Surface::Surface(Drawing drawing) : drawing_(drawing) {
  palette_ = kVgaPalette;
  SetFillStyle(SolidFill, 15);
}

void Surface::Reset() {
  Clear();
  reset_palette();
  viewport_ = {0, 0, kScreenWidth - 1, kScreenHeight - 1, true};
  color_ = 15;
  SetFillStyle(SolidFill, 15);
  thickness_ = NormWidth;
  magnification_ = 1;
}

void Surface::SetColor(int color) { color_ = color & 15; }

void Surface::SetBkColor(int color) { set_palette_entry(0, kVgaPalette[color & 15]); }

void Surface::SetFillStyle(int pattern, int color) {
  fill_pattern_ = pattern;
  fill_color_ = color & 15;
  if (!draws_pixels()) return;
  const Pattern& rows = PatternOf(pattern);
  const uint64_t color_word = kEveryByte * static_cast<uint8_t>(fill_color_);
  for (size_t row = 0; row < 8; ++row) fill_tile_[row] = kRowMasks[rows[row]] & color_word;
}

void Surface::SetLineStyle(int /*style*/, unsigned /*pattern*/, int thickness) {
  thickness_ = thickness >= ThickWidth ? ThickWidth : NormWidth;
}

void Surface::SetTextStyle(int /*font*/, int /*direction*/, int magnification) {
  magnification_ = std::clamp(magnification, 1, kMaxMagnification);
}

Surface::Rect Surface::ClipRect() const {
  if (viewport_.clip) return {viewport_.x1, viewport_.y1, viewport_.x2, viewport_.y2};
  return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
}

void Surface::Changed(int64_t y1, int64_t y2) {
  ++version_;
  const int64_t first = std::max<int64_t>(y1, 0), last = std::min<int64_t>(y2, kScreenHeight - 1);
  for (int64_t y = first; y <= last; ++y) row_version_[static_cast<size_t>(y)] = version_;
}

void Surface::Plot(int64_t sx, int64_t sy, int color, const Rect& clip) {
  if (sx < clip.x1 || sx > clip.x2 || sy < clip.y1 || sy > clip.y2) return;
  uint8_t& p = pixels_[sy * kScreenWidth + sx];
  if (p != color) {
    p = static_cast<uint8_t>(color);
    Changed(sy, sy);
  }
}

void Surface::FillSpan(int64_t sx1, int64_t sx2, int64_t sy, const Rect& clip) {
  if (sy < clip.y1 || sy > clip.y2) return;
  const int64_t x1 = std::max<int64_t>(sx1, clip.x1), x2 = std::min<int64_t>(sx2, clip.x2);
  if (x1 > x2) return;
  const SpanWords words = WordsOf(static_cast<int>(x1), static_cast<int>(x2));
  if (PaintTiled(&pixels_[sy * kScreenWidth], 1, words, fill_tile_, static_cast<int>(sy % 8)) !=
      0) {
    Changed(sy, sy);
  }
}

void Surface::FillRect(const Rect& area) {
  if (PaintTiled(&pixels_[static_cast<size_t>(area.y1) * kScreenWidth], area.y2 - area.y1 + 1,
                 WordsOf(area.x1, area.x2), fill_tile_, area.y1 % 8) != 0) {
    Changed(area.y1, area.y2);
  }
}

bool Surface::HasColorIn(const Rect& area, int color) const {
  if (color < 0 || color > 0xFF) return false;
  for (int sy = area.y1; sy <= area.y2; ++sy) {
    if (std::memchr(&pixels_[static_cast<size_t>(sy) * kScreenWidth + area.x1], color,
                    area.x2 - area.x1 + 1) != nullptr) {
      return true;
    }
  }
  return false;
}

void Surface::PaintPixel(int x, int y, int color) {
  Plot(viewport_.x1 + Far(x), viewport_.y1 + Far(y), color & 15, ClipRect());
}

void Surface::set_row(int x, int y, std::span<const uint8_t> colors) {
  if (y < 0 || y >= kScreenHeight) return;
  const int64_t first = std::max<int64_t>(0, -int64_t{x});
  const int64_t last = std::min<int64_t>(std::ssize(colors), int64_t{kScreenWidth} - x);
  if (first >= last) return;
  uint8_t* row = &pixels_[static_cast<size_t>(y) * kScreenWidth];
  uint8_t changed = 0;
  for (int64_t i = first; i < last; ++i) {
    const uint8_t color = colors[static_cast<size_t>(i)] & 15;
    uint8_t& p = row[x + i];
    changed |= p ^ color;
    p = color;
  }
  if (changed != 0) row_version_[static_cast<size_t>(y)] = ++version_;
}

void Surface::Clear() {
  if (!draws_pixels()) return;
  if (std::any_of(pixels_.begin(), pixels_.end(), [](uint8_t p) { return p != 0; })) {
    pixels_.fill(0);
    Changed(0, kScreenHeight - 1);
  }
}

void Surface::set_palette_entry(int index, Rgb rgb) {
  if (index < 0 || index > 15 || palette_[index] == rgb) return;
  palette_[index] = rgb;
  ++version_;
}

void Surface::reset_palette() {
  for (int i = 0; i < 16; ++i) set_palette_entry(i, kVgaPalette[i]);
}

void Surface::ToRgb(uint8_t* out) const {
  for (uint8_t p : pixels_) {
    const Rgb& rgb = palette_[p];
    *out++ = rgb.r;
    *out++ = rgb.g;
    *out++ = rgb.b;
  }
}

void Surface::PaintLine(int x1, int y1, int x2, int y2) {
  const Rect clip = ClipRect();
  int64_t ax = viewport_.x1 + Far(x1), ay = viewport_.y1 + Far(y1);
  int64_t bx = viewport_.x1 + Far(x2), by = viewport_.y1 + Far(y2);
  const bool thick = thickness_ == ThickWidth;
  // Each pixel comes from its own rounding rather than from a running error, so the line
  // is the same whichever end it starts from, and only its visible stretch is walked.
  if (std::abs(bx - ax) >= std::abs(by - ay)) {
    if (ax > bx) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const int64_t dx = bx - ax, dy = by - ay;
    for (int64_t x = std::max<int64_t>(ax, clip.x1); x <= std::min<int64_t>(bx, clip.x2); ++x) {
      const int64_t y = dx == 0 ? ay : ay + RoundDiv((x - ax) * dy, dx);
      Plot(x, y, color_, clip);
      if (thick) {
        Plot(x, y - 1, color_, clip);
        Plot(x, y + 1, color_, clip);
      }
    }
  } else {
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    const int64_t dx = bx - ax, dy = by - ay;
    for (int64_t y = std::max<int64_t>(ay, clip.y1); y <= std::min<int64_t>(by, clip.y2); ++y) {
      const int64_t x = ax + RoundDiv((y - ay) * dx, dy);
      Plot(x, y, color_, clip);
      if (thick) {
        Plot(x - 1, y, color_, clip);
        Plot(x + 1, y, color_, clip);
      }
    }
  }
}

void Surface::PaintRectangle(int x1, int y1, int x2, int y2) {
  PaintLine(x1, y1, x2, y1);
  PaintLine(x2, y1, x2, y2);
  PaintLine(x2, y2, x1, y2);
  PaintLine(x1, y2, x1, y1);
}

void Surface::PaintEllipse(int x, int y, int a1, int a2, int rx, int ry) {
  const Rect clip = ClipRect();
  const int64_t cx = viewport_.x1 + Far(x), cy = viewport_.y1 + Far(y);
  const int64_t rx_px = std::min<int64_t>(std::abs(int64_t{rx}), kMaxRadius);
  const int64_t ry_px = std::min<int64_t>(std::abs(int64_t{ry}), kMaxRadius);

  // 0 to 360 is the whole ellipse; otherwise both angles are taken modulo 360, and an end
  // below the start means the arc runs through 0.
  const bool whole = int64_t{a2} - a1 >= 360;
  const int start = ((a1 % 360) + 360) % 360;
  const int end = ((a2 % 360) + 360) % 360;
  const double sx = static_cast<double>(std::max<int64_t>(rx_px, 1));
  const double sy = static_cast<double>(std::max<int64_t>(ry_px, 1));
  auto on_arc = [&](int64_t dx, int64_t dy_up) {
    // The parametric angle t of (rx cos t, ry sin t), so that the ends sit where the
    // angles put them on a flat ellipse too.
    double t = std::atan2(static_cast<double>(dy_up) / sy, static_cast<double>(dx) / sx) * 180.0 /
               std::numbers::pi;
    if (t < 0) t += 360.0;
    // A little slack, so that an end at a whole quadrant keeps its pixel despite rounding.
    constexpr double kSlack_deg = 1e-6;
    const bool after_start = t >= start - kSlack_deg, before_end = t <= end + kSlack_deg;
    return start <= end ? (after_start && before_end) : (after_start || before_end);
  };
  if (whole) {
    CollectQuadrant(rx_px, ry_px);
    PlotWholeOutline(cx, cy, rx_px, ry_px, clip);
    return;
  }
  QuadrantPoints(rx_px, ry_px, [&](int64_t qx, int64_t qy) {
    for (int64_t dx : {qx, -qx}) {
      for (int64_t dy_up : {qy, -qy}) {
        if (on_arc(dx, dy_up)) Plot(cx + dx, cy - dy_up, color_, clip);
      }
    }
  });
}

void Surface::CollectQuadrant(int64_t rx, int64_t ry) {
  quadrant_.clear();
  QuadrantPoints(rx, ry, [&](int64_t qx, int64_t qy) { quadrant_.push_back({qx, qy}); });
}

void Surface::PlotWholeOutline(int64_t cx, int64_t cy, int64_t rx, int64_t ry, const Rect& clip) {
  if (cx - rx >= clip.x1 && cx + rx <= clip.x2 && cy - ry >= clip.y1 && cy + ry <= clip.y2) {
    // Wholly inside: no pixel needs the clip's test.
    const auto color = static_cast<uint8_t>(color_);
    uint8_t changed = 0;
    uint8_t* center = &pixels_[cy * kScreenWidth + cx];
    auto paint = [&](uint8_t* p) {
      changed |= *p ^ color;
      *p = color;
    };
    for (const QuadrantPoint& q : quadrant_) {
      uint8_t* above = center - q.y * kScreenWidth;
      uint8_t* below = center + q.y * kScreenWidth;
      paint(above + q.x);
      paint(below + q.x);
      paint(above - q.x);
      paint(below - q.x);
    }
    if (changed != 0) Changed(cy - ry, cy + ry);
    return;
  }
  for (const QuadrantPoint& q : quadrant_) {
    Plot(cx + q.x, cy - q.y, color_, clip);
    Plot(cx + q.x, cy + q.y, color_, clip);
    Plot(cx - q.x, cy - q.y, color_, clip);
    Plot(cx - q.x, cy + q.y, color_, clip);
  }
}

void Surface::PaintFilledEllipse(int x, int y, int rx, int ry) {
  const Rect clip = ClipRect();
  const int64_t cx = viewport_.x1 + Far(x), cy = viewport_.y1 + Far(y);
  const int64_t rx_px = std::min<int64_t>(std::abs(int64_t{rx}), kMaxRadius);
  const int64_t ry_px = std::min<int64_t>(std::abs(int64_t{ry}), kMaxRadius);
  CollectQuadrant(rx_px, ry_px);
  // The innermost outline pixel of every row bounds that row's interior.
  std::vector<int64_t>& inner_x = ellipse_inner_x_;
  inner_x.assign(static_cast<size_t>(ry_px) + 1, rx_px);
  for (const QuadrantPoint& q : quadrant_) {
    int64_t& inner = inner_x[static_cast<size_t>(q.y)];
    inner = std::min(inner, q.x);
  }
  uint64_t changed = 0;
  auto span = [&](int64_t sy, int64_t half) {
    if (sy < clip.y1 || sy > clip.y2) return;
    const int64_t x1 = std::max<int64_t>(cx - half, clip.x1);
    const int64_t x2 = std::min<int64_t>(cx + half, clip.x2);
    if (x1 > x2) return;
    changed |= PaintTiled(&pixels_[sy * kScreenWidth], 1,
                          WordsOf(static_cast<int>(x1), static_cast<int>(x2)), fill_tile_,
                          static_cast<int>(sy % 8));
  };
  for (int64_t qy = 0; qy <= ry_px; ++qy) {
    const int64_t half = inner_x[static_cast<size_t>(qy)] - 1;
    if (half < 0) continue;
    span(cy - qy, half);
    if (qy != 0) span(cy + qy, half);
  }
  if (changed != 0) Changed(cy - ry_px, cy + ry_px);
  // The outline, as Ellipse(x, y, 0, 360, rx, ry) draws it, from the same points.
  PlotWholeOutline(cx, cy, rx_px, ry_px, clip);
}

void Surface::PaintFloodFill(int x, int y, int border) {
  const ViewPort& vp = viewport_;
  const int width = vp.x2 - vp.x1 + 1, height = vp.y2 - vp.y1 + 1;
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const Rect clip{vp.x1, vp.y1, vp.x2, vp.y2};

  // The game mostly fills boxes whose border lies just outside the viewport: with no pixel of
  // the border colour inside, the region is the whole viewport.
  if (!HasColorIn(clip, border)) {
    FillRect(clip);
    return;
  }

  // The fill may paint the border colour itself, so what is done is kept apart from the
  // picture; border tests read only pixels that are not yet painted.
  flood_done_.assign(static_cast<size_t>(width) * height, 0);
  auto open = [&](int lx, int ly) {
    return flood_done_[static_cast<size_t>(ly) * width + lx] == 0 &&
           pixels_[(vp.y1 + ly) * kScreenWidth + vp.x1 + lx] != border;
  };
  flood_seeds_.assign(1, Seed{x, y});
  while (!flood_seeds_.empty()) {
    const Seed seed = flood_seeds_.back();
    flood_seeds_.pop_back();
    if (!open(seed.x, seed.y)) continue;
    int left = seed.x, right = seed.x;
    while (left > 0 && open(left - 1, seed.y)) --left;
    while (right < width - 1 && open(right + 1, seed.y)) ++right;
    std::fill_n(flood_done_.begin() + static_cast<ptrdiff_t>(seed.y) * width + left,
                right - left + 1, 1);
    FillSpan(vp.x1 + left, vp.x1 + right, vp.y1 + seed.y, clip);
    for (int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= height) continue;
      bool in_run = false;
      for (int lx = left; lx <= right; ++lx) {
        const bool o = open(lx, ny);
        if (o && !in_run) flood_seeds_.push_back({lx, ny});
        in_run = o;
      }
    }
  }
}

void Surface::PaintText(int x, int y, std::string_view text) {
  const Rect clip = ClipRect();
  const int64_t n = magnification_;
  const int64_t cell = 8 * n;
  int64_t cell_x = viewport_.x1 + Far(x);
  const int64_t top = viewport_.y1 + Far(y);
  const int64_t y_first = std::max<int64_t>(top, clip.y1);
  const int64_t y_last = std::min<int64_t>(top + cell - 1, clip.y2);
  if (y_first > y_last || text.empty()) return;
  const uint64_t color_word = kEveryByte * static_cast<uint8_t>(color_);
  uint64_t changed = 0;

  const auto length = static_cast<int64_t>(text.size());
  if (n == 1 && y_first == top && y_last == top + 7 && cell_x >= clip.x1 &&
      cell_x + 8 * length - 1 <= clip.x2) {
    // The common case, text of the normal size wholly inside: a masked word a glyph row, the
    // rows unrolled, the empty ones too, as their empty mask changes nothing.
    uint8_t* at = &pixels_[top * kScreenWidth + cell_x];
    for (char ch : text) {
      const auto& glyph = kFont8x8[static_cast<uint8_t>(ch)];
      auto row = [&](size_t r) {
        changed |= PaintWord(at + r * kScreenWidth, kRowMasks[glyph[r]], color_word);
      };
      row(0), row(1), row(2), row(3), row(4), row(5), row(6), row(7);
      at += 8;
    }
    if (changed != 0) Changed(top, top + 7);
    return;
  }

  // One glyph row magnified: 0xFF under every pixel the row sets.
  std::array<uint8_t, size_t{8} * kMaxMagnification> mask{};
  for (char ch : text) {
    if (cell_x > clip.x2) break;  // this cell and all after it lie right of the clip
    const int64_t x_first = std::max<int64_t>(cell_x, clip.x1);
    const int64_t x_last = std::min<int64_t>(cell_x + cell - 1, clip.x2);
    if (x_first <= x_last) {
      const auto& glyph = kFont8x8[static_cast<uint8_t>(ch)];
      const auto skipped = static_cast<size_t>(x_first - cell_x);
      const auto count = static_cast<size_t>(x_last - x_first + 1);
      int64_t mask_row = -1;
      for (int64_t sy = y_first; sy <= y_last; ++sy) {
        const int64_t row = (sy - top) / n;
        const uint8_t bits = glyph[static_cast<size_t>(row)];
        if (bits == 0) continue;
        if (row != mask_row) {
          for (int64_t col = 0; col < 8; ++col) {
            std::fill_n(mask.begin() + col * n, n, (bits & (0x80 >> col)) != 0 ? 0xFF : 0);
          }
          mask_row = row;
        }
        changed |= PaintMasked(&pixels_[sy * kScreenWidth + x_first],
                               std::span(mask).subspan(skipped, count), color_word);
      }
    }
    cell_x += cell;
  }
  if (changed != 0) Changed(y_first, y_last);
}

}  // namespace kotir
