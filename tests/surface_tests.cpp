// The drawing surface: viewport and clipping, lines, arcs, ellipses, flood fill, patterns,
// text, the background colour and the change counter.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/formats/font8x8.h"
#include "machine/seam/surface.h"

namespace kotir {
namespace {

// Calls a Surface's drawing methods and checks the pixels, the drawing state and the version
// counters they leave. Most tests share a fixture whose surface is reset first, then measure the
// result with ExtentOf() and its kin, Components() or DistanceToEllipse(). Text and flood fill are
// also held against Model, which ExpectLikeModel() draws from the same starting picture before the
// surface itself draws. The last tests run the same calls on two surfaces and compare those with
// each other.
struct Box {
  int x1, y1, x2, y2;
  friend bool operator==(const Box&, const Box&) = default;
};

// GoogleTest prints a Box through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

// Turned inside out, so that the first pixel found replaces all four sides through min and max.
// When nothing is found the box stays like this and equals no real one.
constexpr Box kEmpty{INT_MAX, INT_MAX, INT_MIN, INT_MIN};

// Bounding box and count of the pixels for which `want` holds.
struct Extent {
  Box box = kEmpty;
  int count = 0;
};

// Scans the whole screen in screen coordinates, whatever the viewport is, so pixels that leak past
// a viewport are counted too.
Extent ExtentOf(const Surface& s, const std::function<bool(uint8_t)>& want) {
  Extent e;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (!want(s.pixel(x, y))) continue;
      ++e.count;
      e.box = {std::min(e.box.x1, x), std::min(e.box.y1, y), std::max(e.box.x2, x),
               std::max(e.box.y2, y)};
    }
  }
  return e;
}

Extent ExtentOfColor(const Surface& s, int color) {
  return ExtentOf(s, [color](uint8_t p) { return p == color; });
}

// Takes colour 0 for undrawn, so what is painted in colour 0, such as the clear bits of a pattern,
// does not count.
Extent ExtentOfDrawn(const Surface& s) {
  return ExtentOf(s, [](uint8_t p) { return p != 0; });
}

// A copy and not a view, so it keeps the picture while the surface is drawn on further.
std::vector<uint8_t> Copy(const Surface& s) {
  return std::vector<uint8_t>(s.pixels(), s.pixels() + size_t{kScreenWidth} * kScreenHeight);
}

// Number of 8-connected groups among the pixels of `color`.
int Components(const Surface& s, int color) {
  std::vector<uint8_t> seen(size_t{kScreenWidth} * kScreenHeight, 0);
  int groups = 0;
  for (int start = 0; start < kScreenWidth * kScreenHeight; ++start) {
    if (seen[start] || s.pixels()[start] != color) continue;
    ++groups;
    std::vector<int> stack{start};
    // Marked when pushed and not when popped, so no pixel enters the stack twice.
    seen[start] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      // Pixel numbers run row by row: on a screen 640 wide, number 1285 is x = 5, y = 2.
      const int x = at % kScreenWidth, y = at / kScreenWidth;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          // The test is on x and y, not on the pixel number: by number alone the last pixel of a
          // row would touch the first of the next.
          if (nx < 0 || ny < 0 || nx >= kScreenWidth || ny >= kScreenHeight) continue;
          const int n = ny * kScreenWidth + nx;
          if (!seen[n] && s.pixels()[n] == color) {
            seen[n] = 1;
            stack.push_back(n);
          }
        }
      }
    }
  }
  return groups;
}

// Distance from (dx, dy) to the nearest point of the ellipse's curve, by dense sampling.
double DistanceToEllipse(int dx, int dy, int rx, int ry) {
  // Dense enough for the radii used here: on a circle of radius 60 neighbouring samples lie about
  // 0.02 pixels apart, far below the half pixel the caller allows.
  constexpr int kSamples = 20000;
  double best = 1e9;
  for (int i = 0; i < kSamples; ++i) {
    const double t = 2 * std::numbers::pi * i / kSamples;
    best = std::min(best, std::hypot(dx - rx * std::cos(t), dy - ry * std::sin(t)));
  }
  return best;
}

// The picture drawn the slowest obvious way, pixel by pixel from the drawing state, to hold
// the surface's fast paths to.
class Model {
 public:
  // Takes the pixels as they are now but reads viewport, colours and styles from the surface at
  // each call. So build it after the state is set and draw on it before the surface does; the
  // surface must outlive it.
  explicit Model(const Surface& s) : s_(s), pixels_(Copy(s)) {}
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  void Text(int x, int y, std::string_view text) {
    const int n = s_.text_magnification();
    const Surface::ViewPort& vp = s_.viewport();
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = kFont8x8[static_cast<uint8_t>(text[i])];
      for (int py = 0; py < 8 * n; ++py) {
        for (int px = 0; px < 8 * n; ++px) {
          // Each glyph bit covers n x n pixels: at n = 4, px = 9 falls in column 2, whose bit is
          // 0x20. Clear bits paint nothing and leave the background.
          if ((glyph[py / n] & (0x80 >> (px / n))) == 0) continue;
          // Text positions count from the viewport's corner even with clipping off; the flag only
          // decides in Paint() whether the viewport also cuts.
          Paint(vp.x1 + x + static_cast<int>(i) * 8 * n + px, vp.y1 + y + py, s_.color(), vp.clip);
        }
      }
    }
  }

  // The 4-connected pixels not of colour `border` around the seed, within the viewport, as
  // the picture was before the fill, painted in the fill pattern.
  void Flood(int x, int y, int border) {
    const Surface::ViewPort& vp = s_.viewport();
    // Walls are looked up in this copy, not in the picture being painted. Otherwise a fill in the
    // border colour itself would build walls in its own way and stop early.
    const std::vector<uint8_t> before = pixels_;
    std::vector<uint8_t> reached(before.size(), 0);
    std::vector<int> todo;  // pixel numbers, y * width + x
    auto reach = [&](int sx, int sy) {
      // The viewport bounds a fill whatever its clip flag says, unlike text, which goes on past it
      // when clipping is off.
      if (sx < vp.x1 || sx > vp.x2 || sy < vp.y1 || sy > vp.y2) return;
      const int at = sy * kScreenWidth + sx;
      if (reached[at] != 0 || before[at] == border) return;
      reached[at] = 1;
      todo.push_back(at);
    };
    // The seed passes the same test as any neighbour: outside the viewport or on a border pixel it
    // is not queued, and nothing is painted.
    reach(vp.x1 + x, vp.y1 + y);
    while (!todo.empty()) {
      const int at = todo.back();
      todo.pop_back();
      const int sx = at % kScreenWidth, sy = at / kScreenWidth;
      const uint8_t row = PatternRow(s_.fill_pattern(), sy);
      // Clear pattern bits are painted in colour 0, not left alone. With HatchFill on screen row 0
      // the byte 0x44 sets columns 1 and 5 of every eight; the other six become 0.
      pixels_[at] = (row & (0x80 >> (sx % 8))) != 0 ? s_.fill_color() : 0;
      reach(sx - 1, sy);
      reach(sx + 1, sy);
      reach(sx, sy - 1);
      reach(sx, sy + 1);
    }
  }

 private:
  // The game's fill patterns, bit 7 leftmost, tied to the screen's top left.
  static uint8_t PatternRow(int pattern, int sy) {
    static constexpr uint8_t kHatch[8] = {0x44, 0xFF, 0x44, 0x44, 0x44, 0xFF, 0x44, 0x44};
    static constexpr uint8_t kInterleave[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    if (pattern == HatchFill) return kHatch[sy % 8];
    if (pattern == InterleaveFill) return kInterleave[sy % 8];
    // Every pattern other than the two above counts as solid.
    return 0xFF;
  }
  void Paint(int sx, int sy, int color, bool clip) {
    const Surface::ViewPort& vp = s_.viewport();
    if (clip && (sx < vp.x1 || sx > vp.x2 || sy < vp.y1 || sy > vp.y2)) return;
    // The cut at the screen applies with clipping off as well, since pixels_ holds the screen's
    // pixels and no more.
    if (sx < 0 || sx >= kScreenWidth || sy < 0 || sy >= kScreenHeight) return;
    pixels_[static_cast<size_t>(sy) * kScreenWidth + sx] = static_cast<uint8_t>(color);
  }

  const Surface& s_;
  std::vector<uint8_t> pixels_;
};

// The surface after `draw` is the model after the same drawing, and its change counter grew
// exactly when a pixel changed.
void ExpectLikeModel(Surface& s, const std::function<void(Surface&)>& draw,
                     const std::function<void(Model&)>& model_draw, const std::string& what) {
  const std::vector<uint8_t> before = Copy(s);
  const uint64_t before_version = s.version();
  // The order matters: the model copies the picture here, so it has to be built before the surface
  // draws, or it would start from the finished result.
  Model model(s);
  model_draw(model);
  draw(s);
  const std::vector<uint8_t> after = Copy(s);
  if (after != model.pixels()) {
    size_t differences = 0;
    for (size_t i = 0; i < after.size(); ++i) differences += after[i] != model.pixels()[i];
    ADD_FAILURE() << what << ": " << differences << " pixels differ from the model";
  }
  // Both sides are truth values: the counter must grow if the picture changed and must stay if it
  // did not. A plain check for growth would miss changes reported for nothing.
  EXPECT_EQ(s.version() > before_version, after != before) << what;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto row = static_cast<ptrdiff_t>(y) * kScreenWidth;
    // Only rows whose pixels differ need a newer mark. A row marked without a change is not
    // reported here.
    if (!std::equal(after.begin() + row, after.begin() + row + kScreenWidth,
                    before.begin() + row)) {
      EXPECT_GT(s.row_version(y), before_version) << what << ": row " << y << " changed unseen";
    }
  }
}

class SurfaceTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call Reset() again themselves, since this runs once per test and
  // not once per case.
  void SetUp() override { s->Reset(); }
  std::unique_ptr<Surface> s = std::make_unique<Surface>();
};

TEST_F(SurfaceTest, DrawingStopsExactlyAtEveryViewportEdge) {
  // The viewport (100, 100)-(199, 149): 100 x 50 pixels.
  struct Case {
    const char* what;
    std::function<void(Surface&)> draw;
    // In screen coordinates, while the drawing calls count from the viewport's corner at (100,
    // 100).
    Box box;
    // Pixels expected to be drawn, or -1 where the number is not checked, as for the arcs.
    int count;
  } cases[] = {
      {"line through left and right",
       [](Surface& g) { g.Line(-50, 10, 150, 10); },
       {100, 110, 199, 110},
       100},
      {"line through top and bottom",
       [](Surface& g) { g.Line(20, -30, 20, 80); },
       {120, 100, 120, 149},
       50},
      {"thick line along the top",
       [](Surface& g) {
         // A thick line covers rows -1, 0 and 1. The first is cut off above the viewport, which
         // leaves 2 rows of 100 pixels.
         g.SetLineStyle(SolidLn, 0, ThickWidth);
         g.Line(-5, 0, 200, 0);
       },
       {100, 100, 199, 101},
       200},
      {"thick line along the right",
       [](Surface& g) {
         // Columns 98, 99 and 100 are asked for and the last is outside, so 2 columns of 50 rows
         // remain.
         g.SetLineStyle(SolidLn, 0, ThickWidth);
         g.Line(99, -5, 99, 60);
       },
       {198, 100, 199, 149},
       100},
      {"block over the top left corner",
       [](Surface& g) { g.OutTextXY(-4, -5, "\xDB"); },
       {100, 100, 103, 102},
       12},
      {"block over the bottom right corner",
       [](Surface& g) { g.OutTextXY(97, 44, "\xDB"); },
       {197, 144, 199, 149},
       18},
      {"big text over all edges",
       [](Surface& g) {
         g.SetTextStyle(DefaultFont, HorizDir, 4);
         // At size 4 each cell is 32 pixels, so four blocks cover x from -20 to 107 and y from -20
         // to 11. Inside the viewport that is 100 x 12 = 1200 pixels.
         g.OutTextXY(-20, -20, "\xDB\xDB\xDB\xDB");
       },
       {100, 100, 199, 111},
       1200},
      {"ellipse larger than the viewport",
       [](Surface& g) { g.FillEllipse(50, 25, 200, 100); },
       {100, 100, 199, 149},
       5000},
      {"arc wholly inside",
       [](Surface& g) { g.Ellipse(50, 25, 0, 360, 20, 10); },
       {130, 115, 170, 135},
       -1},
      {"arc through left and right",
       [](Surface& g) { g.Ellipse(50, 25, 0, 360, 80, 10); },
       {100, 115, 199, 135},
       -1},
      {"flood fill", [](Surface& g) { g.FloodFill(0, 0, 5); }, {100, 100, 199, 149}, 5000},
      {"pixels on and off the corners",
       [](Surface& g) {
         // The first four pixels each miss by one, past the left, top, right and bottom edge in
         // turn. The last two sit on opposite corners and are the only ones to show.
         g.PutPixel(-1, 0, 9);
         g.PutPixel(0, -1, 9);
         g.PutPixel(100, 49, 9);
         g.PutPixel(99, 50, 9);
         g.PutPixel(0, 0, 9);
         g.PutPixel(99, 49, 9);
       },
       {100, 100, 199, 149},
       2},
      {"clipping off: relative but unclipped",
       [](Surface& g) {
         // With clipping off the offset still applies: x from -50 to 150 becomes 50 to 250 on the
         // screen, all 201 pixels of it.
         g.SetViewPort(100, 100, 199, 149, false);
         g.Line(-50, 10, 150, 10);
       },
       {50, 110, 250, 110},
       201},
  };
  for (const Case& c : cases) {
    s->Reset();
    s->SetViewPort(100, 100, 199, 149, ClipOn);
    // Read after the reset and the viewport call, so that only marks made by the drawing itself
    // can be newer.
    const uint64_t before = s->version();
    c.draw(*s);
    const Extent e = ExtentOfDrawn(*s);
    EXPECT_EQ(e.box, c.box) << c.what;
    if (c.count >= 0) {
      EXPECT_EQ(e.count, c.count) << c.what;
    }
    // A device looks only at the rows marked as drawn.
    for (int y = 0; y < kScreenHeight; ++y) {
      bool drawn = false;
      for (int x = 0; x < kScreenWidth; ++x) drawn = drawn || s->pixel(x, y) != 0;
      if (drawn) {
        EXPECT_GT(s->row_version(y), before) << c.what << ": row " << y;
      }
    }
  }
}

TEST_F(SurfaceTest, CoordinatesCountFromTheViewportAndCornersAreInclusive) {
  s->SetViewPort(200, 300, 259, 339, ClipOn);
  s->SetColor(14);
  s->Rectangle(0, 0, 9, 4);
  // The perimeter of (200, 300)-(209, 304): two rows of 10 and two columns of 3 between them.
  EXPECT_EQ(ExtentOfColor(*s, 14).box, (Box{200, 300, 209, 304}));
  EXPECT_EQ(ExtentOfColor(*s, 14).count, 26);
  // A rectangle is an outline alone, so its inside keeps colour 0.
  EXPECT_EQ(s->pixel(205, 302), 0);

  s->Reset();
  s->SetViewPort(10, 20, 19, 29, ClipOn);
  s->SetFillStyle(SolidFill, 3);
  s->FloodFill(9, 9, 5);  // the bottom right corner is inside the viewport
  EXPECT_EQ(ExtentOfColor(*s, 3).box, (Box{10, 20, 19, 29}));
  EXPECT_EQ(ExtentOfColor(*s, 3).count, 100);

  // A refused viewport leaves the old one.
  s->SetViewPort(10, 10, 700, 20, ClipOn);
  // The request before this one reaches to column 700, past the screen; this one has its left edge
  // at 30, right of its right edge at 20.
  s->SetViewPort(30, 30, 20, 40, ClipOn);
  EXPECT_EQ(s->viewport().x1, 10);
  // The viewport kept is (10, 20)-(19, 29). Its bottom edge, 29, tells it from both refused ones,
  // whose bottoms are 20 and 40.
  EXPECT_EQ(s->viewport().y2, 29);
}

TEST_F(SurfaceTest, LinesIncludeTheirEndsHaveNoGapsAndIgnoreDirection) {
  struct Segment {
    int x1, y1, x2, y2;
  } segments[] = {{10, 10, 10, 10}, {10, 10, 60, 10}, {10, 10, 10, 60}, {10, 10, 60, 23},
                  {10, 60, 23, 10}, {60, 10, 10, 60}, {10, 10, 14, 11}, {5, 40, 300, 41}};
  // The segments cover a single point, both axes, a flat and a steep slope, a falling diagonal, a
  // short line and one that climbs a single row in 295 columns.
  for (const Segment& g : segments) {
    s->Reset();
    s->Line(g.x1, g.y1, g.x2, g.y2);
    const std::vector<uint8_t> forward = Copy(*s);
    EXPECT_EQ(s->pixel(g.x1, g.y1), 15);
    EXPECT_EQ(s->pixel(g.x2, g.y2), 15);
    // The longer of the two distances. From (10, 10) to (60, 23) it is 50, so the line must have
    // 51 pixels: one in each column and no doubled steps.
    const int major = std::max(std::abs(g.x2 - g.x1), std::abs(g.y2 - g.y1));
    EXPECT_EQ(ExtentOfColor(*s, 15).count, major + 1) << "one pixel per step of the major axis";
    EXPECT_EQ(Components(*s, 15), 1);
    // Every pixel is the nearest one to the true line across its major axis.
    const int dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    // This window holds every segment of the table, the farthest end being at (300, 41).
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 320; ++x) {
        // The single point has no slope and would divide by zero below.
        if (s->pixel(x, y) == 0 || major == 0) continue;
        const double off = std::abs(dx) >= std::abs(dy)
                               ? y - (g.y1 + static_cast<double>(x - g.x1) * dy / dx)
                               : x - (g.x1 + static_cast<double>(y - g.y1) * dx / dy);
        // Half a pixel is allowed because a line may pass midway between two: from (10, 10) to
        // (60, 23) the true height at x = 35 is 16.5, and rows 16 and 17 are equally near.
        EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
      }
    }
    const Extent e = ExtentOfColor(*s, 15);
    EXPECT_EQ(e.box, (Box{std::min(g.x1, g.x2), std::min(g.y1, g.y2), std::max(g.x1, g.x2),
                          std::max(g.y1, g.y2)}));
    s->Reset();
    // Drawn from the other end, the line must settle such midway points the same way. Rounding
    // that leaned towards the start would shift them and fail here.
    s->Line(g.x2, g.y2, g.x1, g.y1);
    EXPECT_EQ(Copy(*s), forward) << g.x1 << "," << g.y1 << " " << g.x2 << "," << g.y2;
  }
}

TEST_F(SurfaceTest, ThickLinesAddTheNeighboursAcrossTheirDirection) {
  s->SetLineStyle(SolidLn, 1, ThickWidth);
  s->Line(10, 50, 20, 50);
  EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{10, 49, 20, 51}));
  // Three rows of 11 pixels: the line gets thicker across its direction but no longer at its ends.
  EXPECT_EQ(ExtentOfDrawn(*s).count, 33);

  s->Reset();
  s->SetLineStyle(SolidLn, 0, ThickWidth);
  s->Line(30, 10, 30, 40);
  EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{29, 10, 31, 40}));
  // Three columns of 31 pixels, rows 10 to 40.
  EXPECT_EQ(ExtentOfDrawn(*s).count, 93);

  // Mostly horizontal: three pixels in every column, one above the other.
  s->Reset();
  s->SetLineStyle(SolidLn, 0, ThickWidth);
  s->Line(100, 100, 140, 110);
  for (int x = 100; x <= 140; ++x) {
    int first = -1, count = 0;
    for (int y = 90; y <= 120; ++y) {
      if (s->pixel(x, y) == 0) continue;
      if (first < 0) first = y;
      ++count;
      // Holds only while the rows follow one another: after a gap, y runs ahead of first + count -
      // 1.
      EXPECT_EQ(y, first + count - 1) << "column " << x;
    }
    EXPECT_EQ(count, 3) << "column " << x;
  }

  // A thick rectangle: every edge three pixels across, centred on the corners' line.
  s->Reset();
  s->SetLineStyle(SolidLn, 0, ThickWidth);
  s->Rectangle(200, 200, 230, 220);
  for (int d : {-1, 0, 1}) {
    EXPECT_EQ(s->pixel(200 + d, 210), 15);
    EXPECT_EQ(s->pixel(230 + d, 210), 15);
    EXPECT_EQ(s->pixel(215, 200 + d), 15);
    EXPECT_EQ(s->pixel(215, 220 + d), 15);
  }
  // Two pixels from an edge must be clear, on the inside as well as on the outside, so the
  // thickness is exactly three.
  EXPECT_EQ(s->pixel(202, 210), 0);
  EXPECT_EQ(s->pixel(215, 202), 0);
  EXPECT_EQ(s->pixel(198, 210), 0);

  // Goes back to the thin width to show that the setting is not stuck at thick.
  s->SetLineStyle(SolidLn, 0, NormWidth);
  EXPECT_EQ(s->line_thickness(), NormWidth);
}

TEST_F(SurfaceTest, ArcsRunCounterClockwiseAndMayCrossZeroDegrees) {
  constexpr int cx = 320, cy = 240, rx = 47, ry = 12;
  // Tells whether anything is drawn in a box, its corners included. Boxes of a few pixels leave
  // the arc room for rounding.
  auto any_in = [&](int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (s->pixel(x, y) != 0) return true;
    return false;
  };

  // The start lies above the end, so the arc runs from 355 up through 0 and on to 176, 181 degrees
  // in all. Angles turn counter-clockwise on the screen, which puts 90 degrees at the top, cy -
  // ry.
  s->Ellipse(cx, cy, 355, 176, rx, ry);
  EXPECT_TRUE(any_in(cx + rx - 1, cy - 1, cx + rx, cy + 1)) << "near 0 degrees";
  EXPECT_TRUE(any_in(cx + rx - 2, cy, cx + rx, cy + 2)) << "just below 0 degrees, from 355";
  EXPECT_TRUE(any_in(cx - 1, cy - ry, cx + 1, cy - ry)) << "the top";
  EXPECT_TRUE(any_in(cx - rx, cy - 2, cx - rx + 2, cy)) << "near 176 degrees";
  // Starts at cy + 2 because the arc may dip that little: at 355 degrees it is 12 * sin(5) or
  // about 1 pixel below the centre.
  EXPECT_FALSE(any_in(cx - rx - 1, cy + 2, cx + rx + 1, cy + ry + 1)) << "the lower half";
  // At 176 degrees the curve is still about 0.8 pixels above the centre, so on the left nothing
  // may appear at cy or below.
  EXPECT_FALSE(any_in(cx - rx - 1, cy, cx - 5, cy + ry + 1)) << "past 176 degrees";
  EXPECT_EQ(Components(*s, 15), 1);

  s->Reset();
  // 360 as a start stands for 0, so this is the upper half plus 5 degrees and neither an empty arc
  // nor a full turn.
  s->Ellipse(cx, cy, 360, 185, rx, ry);
  EXPECT_TRUE(any_in(cx + rx, cy, cx + rx, cy)) << "0 degrees";
  EXPECT_TRUE(any_in(cx - rx, cy, cx - rx + 1, cy + 2)) << "just past 180 degrees";
  EXPECT_FALSE(any_in(cx + 1, cy + 1, cx + rx + 1, cy + ry + 1)) << "the lower right";
  EXPECT_FALSE(any_in(cx - rx + 5, cy + 3, cx + rx + 1, cy + ry + 1)) << "the lower half";

  s->Reset();
  s->Ellipse(cx, cy, 0, 90, rx, ry);
  // A quarter from the right end to the top, so the centre is the box's lower left corner.
  EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{cx, cy - ry, cx + rx, cy}));
}

TEST_F(SurfaceTest, WholeEllipsesAreClosedSymmetricAndOnTheCurve) {
  struct Radii {
    int rx, ry;
  } radii[] = {{1, 1},   {5, 3},  {12, 12}, {32, 12}, {47, 12},
               {50, 50}, {3, 40}, {60, 1},  {20, 0},  {0, 7}};
  // The radii range from circles to very flat and very narrow shapes; with one radius 0 the
  // ellipse shrinks to a straight line, which must still be whole and reach both ends.
  for (const Radii& r : radii) {
    s->Reset();
    s->Ellipse(320, 240, 0, 360, r.rx, r.ry);
    EXPECT_EQ(Components(*s, 15), 1) << r.rx << " x " << r.ry;
    EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{320 - r.rx, 240 - r.ry, 320 + r.rx, 240 + r.ry}));
    for (int y = 240 - r.ry; y <= 240 + r.ry; ++y) {
      for (int x = 320 - r.rx; x <= 320 + r.rx; ++x) {
        if (s->pixel(x, y) == 0) continue;
        // The centre is (320, 240), so x mirrors to 640 - x and y to 480 - y.
        EXPECT_EQ(s->pixel(640 - x, y), 15) << "mirrored left and right";
        EXPECT_EQ(s->pixel(x, 480 - y), 15) << "mirrored up and down";
        // Half a pixel for rounding to the grid, and a little more for the sampled curve, which is
        // never nearer than the true one.
        EXPECT_LE(DistanceToEllipse(x - 320, y - 240, r.rx, r.ry), 0.55)
            << r.rx << " x " << r.ry << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(SurfaceTest, FillEllipseFillsTheInsideAndOutlinesInTheColour) {
  s->SetFillStyle(InterleaveFill, 3);
  // No pixel has colour 5 yet, so with that as the border the fill covers the entire screen. Other
  // tests lay their backgrounds the same way.
  s->FloodFill(0, 0, 5);  // a background the interior must cover
  s->SetFillStyle(SolidFill, 10);
  s->SetColor(8);
  s->FillEllipse(320, 240, 47, 12);
  EXPECT_EQ(s->pixel(320, 240), 10);
  // With rx = 47 the outline is at x = 367, so 366 is the last pixel of the inside. The rows work
  // alike: 228 is outline and 229 inside.
  EXPECT_EQ(s->pixel(366, 240), 10);
  EXPECT_EQ(s->pixel(367, 240), 8);
  EXPECT_EQ(s->pixel(320, 228), 8);
  EXPECT_EQ(s->pixel(320, 252), 8);
  EXPECT_EQ(s->pixel(320, 229), 10);
  // The outline is exactly the whole ellipse, and it closes the interior in.
  auto outline = std::make_unique<Surface>();
  outline->SetColor(8);
  outline->Ellipse(320, 240, 0, 360, 47, 12);
  for (int y = 220; y <= 260; ++y) {
    for (int x = 260; x <= 380; ++x) {
      const bool on_outline = outline->pixel(x, y) == 8;
      // Checked both ways: each outline pixel must be in colour 8, and colour 8 must appear
      // nowhere else in the window.
      EXPECT_EQ(s->pixel(x, y) == 8, on_outline) << x << "," << y;
      if (s->pixel(x, y) != 10) continue;
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const uint8_t n = s->pixel(x + dx, y + dy);
        // A neighbour of the inside is inside or outline. Any other colour would mean that the
        // background shows through a hole between fill and outline.
        EXPECT_TRUE(n == 10 || n == 8) << x << "," << y;
      }
    }
  }
  // A patterned interior keeps its clear bits in colour 0.
  s->SetFillStyle(HatchFill, 14);
  s->FillEllipse(100, 100, 30, 20);
  int zero = 0, fill = 0;
  // The window must stay within the ellipse, because the background has pixels of colour 0 too.
  // Its corners do: 20/30 and 10/20 squared add up to about 0.69, below 1.
  for (int x = 80; x <= 120; ++x) {
    for (int y = 90; y <= 110; ++y) {
      zero += s->pixel(x, y) == 0;
      fill += s->pixel(x, y) == 14;
    }
  }
  EXPECT_GT(zero, 0);
  EXPECT_GT(fill, 0);
}

TEST_F(SurfaceTest, FloodFillStopsAtTheBorderColour) {
  s->SetColor(5);
  s->Rectangle(100, 100, 200, 150);
  s->SetFillStyle(SolidFill, 14);
  s->FloodFill(150, 125, 5);
  EXPECT_EQ(ExtentOfColor(*s, 14).box, (Box{101, 101, 199, 149}));
  EXPECT_EQ(ExtentOfColor(*s, 14).count, 99 * 49);
  // Two rows of 101 pixels and two columns of 49 between them: the fill must leave its border as
  // it was.
  EXPECT_EQ(ExtentOfColor(*s, 5).count, 2 * 101 + 2 * 49);

  // From outside, everything but the box and its inside.
  s->SetFillStyle(SolidFill, 9);
  s->FloodFill(0, 0, 5);
  // The box with its border is 101 x 51 pixels. All the rest is reached from the corner, and the
  // earlier fill inside stays untouched.
  EXPECT_EQ(ExtentOfColor(*s, 9).count, kScreenWidth * kScreenHeight - 101 * 51);
  EXPECT_EQ(ExtentOfColor(*s, 14).count, 99 * 49);
}

TEST_F(SurfaceTest, FloodFillFollowsWindingRegions) {
  // A serpentine: walls from the top and from the bottom in turn, each leaving a gap.
  s->SetColor(4);
  s->Rectangle(10, 10, 110, 60);
  // Nine walls, at x = 20 to 100. Those at even tens leave rows 58 and 59 open at the bottom, the
  // others rows 11 and 12 at the top, so the path goes down and up in turn.
  for (int x = 20; x < 110; x += 10) {
    if ((x / 10) % 2 == 0) {
      s->Line(x, 11, x, 57);
    } else {
      s->Line(x, 13, x, 59);
    }
  }
  s->SetFillStyle(SolidFill, 12);
  s->FloodFill(105, 30, 4);  // the far end of the path
  for (int y = 11; y <= 59; ++y) {
    for (int x = 11; x <= 109; ++x) {
      // Whatever is not wall must be filled, up to the leftmost lane, which the fill reaches only
      // after passing all nine gaps.
      if (s->pixel(x, y) != 4) {
        EXPECT_EQ(s->pixel(x, y), 12) << x << "," << y;
      }
    }
  }
  // Outside the frame nothing may be painted, however long the path.
  EXPECT_EQ(s->pixel(5, 5), 0);
}

TEST_F(SurfaceTest, FloodFillEndsWhenItPaintsTheBorderColour) {
  for (int pattern : {SolidFill, InterleaveFill, HatchFill}) {
    s->Reset();
    s->SetColor(5);
    s->Rectangle(50, 50, 90, 80);
    // Fill and border share colour 5, so painted pixels look like walls to a fill that reads the
    // picture as it goes.
    s->SetFillStyle(pattern, 5);
    s->FloodFill(70, 65, 5);
    EXPECT_EQ(ExtentOfColor(*s, 5).box, (Box{50, 50, 90, 80})) << "pattern " << pattern;
    // Takes the frame off the count: two rows of 41 pixels and two columns of 29.
    const int inside = ExtentOfColor(*s, 5).count - (2 * 41 + 2 * 29);
    if (pattern == SolidFill) {
      EXPECT_EQ(inside, 39 * 29);
    } else {
      EXPECT_GT(inside, 0) << pattern;
      // Patterns leave pixels of colour 0 inside, so their count must stay below the full 39 x 29.
      EXPECT_LT(inside, 39 * 29) << pattern;
    }
  }
}

TEST_F(SurfaceTest, FloodFillDoesNothingFromABorderPixelOrOutsideTheViewport) {
  s->PutPixel(10, 10, 5);
  s->SetViewPort(0, 0, 99, 99, ClipOn);
  // Read after the border pixel is set, so that any later growth can only come from the fills.
  const uint64_t before = s->version();
  s->SetFillStyle(SolidFill, 14);
  // This seed is the border pixel itself. The three below lie one pixel outside the viewport, past
  // its right, left and bottom edge.
  s->FloodFill(10, 10, 5);
  s->FloodFill(100, 50, 5);
  s->FloodFill(-1, 50, 5);
  s->FloodFill(50, 100, 5);
  EXPECT_EQ(s->version(), before);
  EXPECT_EQ(ExtentOfColor(*s, 14).count, 0);
}

// A device redraws only the rows marked as changed, so a fill whose one changed pixel went
// unmarked would stay stale in the window. Pixels are painted eight at a time: every place in
// such a word, the span's own ends, and colours one bit apart or all four.
TEST_F(SurfaceTest, FloodFillChangingOnePixelMarksItsRowWhereverThePixelIs) {
  // Row 100 from x = 100 to 131, boxed in colour 5: one span over words 12 to 16.
  constexpr int kRow = 100, kFirst = 100, kLast = 131, kBorder = 5;
  const struct { int old_colour, fill_colour; } kColours[] = {{0, 1}, {14, 15}, {8, 9}, {3, 12}};
  std::vector<int> places = {kFirst, kLast};
  // One full word, x = 104 to 111, gives each of the eight positions. The two ends lie in words
  // that the span covers only in part: 100 is the fifth pixel of its word and 131 the fourth.
  for (int x = 104; x < 112; ++x) places.push_back(x);
  for (const auto& colours : kColours) {
    for (int place : places) {
      SCOPED_TRACE("x " + std::to_string(place) + " (" + std::to_string(place % 8) +
                   " in its word), colour " + std::to_string(colours.old_colour) + " to " +
                   std::to_string(colours.fill_colour));
      s->Reset();
      for (int x = kFirst - 1; x <= kLast + 1; ++x) {
        s->set_pixel(x, kRow - 1, kBorder);
        s->set_pixel(x, kRow + 1, kBorder);
      }
      s->set_pixel(kFirst - 1, kRow, kBorder);
      s->set_pixel(kLast + 1, kRow, kBorder);
      // The span has the fill colour already except at one place, so that pixel is the only one
      // the fill can change.
      for (int x = kFirst; x <= kLast; ++x) s->set_pixel(x, kRow, colours.fill_colour);
      s->set_pixel(place, kRow, colours.old_colour);
      // Taken after the scene is built, since each pixel set above may itself have raised the
      // counter.
      const uint64_t before = s->version();

      s->SetFillStyle(SolidFill, colours.fill_colour);
      s->FloodFill(place, kRow, kBorder);
      ASSERT_EQ(s->pixel(place, kRow), colours.fill_colour);
      EXPECT_GT(s->version(), before);
      EXPECT_GT(s->row_version(kRow), before) << "the changed row is not marked";
      // The rows above and below are walls that the fill looks at but does not change, so their
      // marks must not be newer.
      EXPECT_LE(s->row_version(kRow - 1), before);
      EXPECT_LE(s->row_version(kRow + 1), before);
    }
  }
}

TEST_F(SurfaceTest, FillPatternsUseTheFillColourAndZeroAndRepeatEveryEightPixels) {
  struct Case {
    int pattern;
    // HatchFill has some leeway, the other two none. By the model's bytes it sets 2 full rows of 8
    // and 6 rows of 2, which is 28 of 64 or about 0.44.
    double min_share, max_share;  // of pixels in the fill colour
  } cases[] = {{SolidFill, 1.0, 1.0}, {HatchFill, 0.125, 0.49}, {InterleaveFill, 0.5, 0.5}};
  for (const Case& c : cases) {
    s->Reset();
    s->SetFillStyle(c.pattern, 12);
    s->FloodFill(0, 0, 5);
    int set = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t p = s->pixel(x, y);
        ASSERT_TRUE(p == 12 || p == 0) << c.pattern;
        set += p == 12;
        if (x + 8 < kScreenWidth) {
          // Each pixel equals the one eight further right, and below the one eight further down.
          // Together these hold the whole screen to one 8 x 8 tile.
          ASSERT_EQ(p, s->pixel(x + 8, y)) << c.pattern;
        }
        if (y + 8 < kScreenHeight) {
          ASSERT_EQ(p, s->pixel(x, y + 8)) << c.pattern;
        }
      }
    }
    const double share = static_cast<double>(set) / (kScreenWidth * kScreenHeight);
    EXPECT_GE(share, c.min_share) << c.pattern;
    EXPECT_LE(share, c.max_share) << c.pattern;
  }
}

TEST_F(SurfaceTest, RefillingAnAreaRestoresTheSurroundingPattern) {
  struct Area {
    int x1, y1, x2, y2;
  } areas[] = {{128, 275, 198, 282}, {133, 284, 203, 291}, {7, 3, 7, 3}, {555, 315, 625, 322}};
  for (int pattern : {InterleaveFill, HatchFill}) {
    s->Reset();
    s->SetFillStyle(pattern, 12);
    s->FloodFill(0, 0, 5);
    const std::vector<uint8_t> background = Copy(*s);
    for (const Area& a : areas) {
      s->SetColor(14);
      // Nine full blocks, 72 x 8 pixels, overwrite the background. The refills below must wipe out
      // every one of them.
      s->OutTextXY(a.x1, a.y1, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB");
      s->SetViewPort(a.x1, a.y1, a.x2, a.y2, ClipOn);
      // Seen from the viewport the seed is (0, 0), but the pattern must go on counting from the
      // screen's corner. A pattern starting at the viewport would be shifted at x1 = 133, which is
      // no multiple of 8.
      s->FloodFill(0, 0, 5);
      s->SetViewPort(0, 0, s->GetMaxX(), s->GetMaxY(), ClipOn);
      // The area above may be smaller than the text, as in the one-pixel case, or one column
      // narrower. This second fill covers all 72 x 8 pixels of it.
      s->SetViewPort(a.x1, a.y1, std::min(a.x1 + 71, 639), a.y1 + 7, ClipOn);
      s->FloodFill(0, 0, 5);
      s->SetViewPort(0, 0, s->GetMaxX(), s->GetMaxY(), ClipOn);
    }
    EXPECT_EQ(Copy(*s), background) << "pattern " << pattern;
  }
}

TEST_F(SurfaceTest, TextIsTheGlyphBitsMagnifiedAndNothingElse) {
  for (int n : {1, 2, 4}) {
    s->Reset();
    s->SetFillStyle(SolidFill, 3);
    s->FloodFill(0, 0, 5);
    // The viewport's corner and the text position add up: 30 + 70 and 40 + 60 put the first cell
    // at (100, 100) on the screen.
    s->SetViewPort(30, 40, 639, 479, ClipOn);
    s->SetTextStyle(DefaultFont, HorizDir, n);
    s->SetColor(14);
    const std::string text = "A\x9F\xDBg";  // A, Я, a full block, g
    s->OutTextXY(70, 60, text);
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& glyph = kFont8x8[static_cast<uint8_t>(text[i])];
      for (int py = 0; py < 8 * n; ++py) {
        for (int px = 0; px < 8 * n; ++px) {
          const bool bit = (glyph[py / n] & (0x80 >> (px / n))) != 0;
          // A clear bit must still show the background's colour 3: text paints its set bits and
          // nothing behind them.
          ASSERT_EQ(s->pixel(100 + static_cast<int>(i) * 8 * n + px, 100 + py), bit ? 14 : 3)
              << "size " << n << ", character " << i << " at " << px << "," << py;
        }
      }
    }
    // Nothing outside the cells.
    const Extent e = ExtentOfColor(*s, 14);
    EXPECT_GE(e.box.x1, 100);
    EXPECT_GE(e.box.y1, 100);
    // The four characters are 8 * n pixels wide each, so at n = 4 the last column allowed is 100 +
    // 128 - 1 = 227.
    EXPECT_LE(e.box.x2, 100 + 4 * 8 * n - 1);
    EXPECT_LE(e.box.y2, 100 + 8 * n - 1);
  }
}

TEST_F(SurfaceTest, FullBlocksFillTheirCellsAtEachSize) {
  for (int n : {1, 2, 4}) {
    s->Reset();
    s->SetTextStyle(DefaultFont, HorizDir, n);
    EXPECT_EQ(s->text_magnification(), n);
    s->OutTextXY(100, 50, "\xDB\xDB\xDB");
    EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{100, 50, 100 + 24 * n - 1, 50 + 8 * n - 1}));
    // Three cells of 64 bits, each n x n pixels: 768 at size 2.
    EXPECT_EQ(ExtentOfDrawn(*s).count, 3 * 64 * n * n);
  }
  for (int asked : {0, -3}) {
    s->SetTextStyle(DefaultFont, HorizDir, asked);
    // Zero and negative sizes count as size 1.
    EXPECT_EQ(s->text_magnification(), 1) << asked;
  }
  s->SetTextStyle(DefaultFont, HorizDir, 1000);
  // A huge size must be capped. The test leaves the exact cap open, but it may not fall below 4 or
  // rise above 16.
  EXPECT_GE(s->text_magnification(), 4);
  EXPECT_LE(s->text_magnification(), 16);
}

TEST_F(SurfaceTest, BackgroundColourChangesWhatZeroShowsAlsoForDrawnPixels) {
  s->PutPixel(1, 0, 4);
  // Three bytes per pixel, red, green and blue, row by row; ToRgb() gets a bare pointer, so the
  // buffer must be large enough beforehand.
  std::vector<uint8_t> rgb(size_t{kScreenWidth} * kScreenHeight * 3);
  s->ToRgb(rgb.data());
  // The first six bytes are two pixels: one never drawn, in colour 0, and the one just set to
  // colour 4.
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0xAA, 0x00, 0x00}));

  const uint64_t before = s->version();
  // Colour 0 now shows as green while the pixel in colour 4 keeps its red. The picture looks
  // different though no pixel was written, so the counter must grow.
  s->SetBkColor(2);
  EXPECT_GT(s->version(), before);
  s->ToRgb(rgb.data());
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 6),
            (std::vector<uint8_t>{0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00}));
  EXPECT_EQ(s->pixel(0, 0), 0) << "the pixel keeps its colour number";
  const size_t last = rgb.size() - 3;
  // The green byte of the bottom right pixel, to see that the change goes through to the end of
  // the screen.
  EXPECT_EQ(rgb[last + 1], 0xAA);

  s->SetBkColor(0);
  s->ToRgb(rgb.data());
  EXPECT_EQ(rgb[1], 0x00);
  EXPECT_EQ(s->palette()[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(s->palette()[15], (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST_F(SurfaceTest, VersionGrowsOnEveryVisibleChangeOnly) {
  struct Case {
    const char* what;
    std::function<void(Surface&)> change;
    // Whether the counter must move. Calls that set state alone, draw nothing visible or repeat
    // the present background must leave it, as a device would otherwise redraw for nothing.
    bool grows;
  } cases[] = {
      {"pixel", [](Surface& g) { g.PutPixel(3, 3, 7); }, true},
      {"line", [](Surface& g) { g.Line(0, 0, 10, 0); }, true},
      {"text", [](Surface& g) { g.OutTextXY(0, 0, "A"); }, true},
      {"arc", [](Surface& g) { g.Ellipse(50, 50, 0, 90, 10, 10); }, true},
      {"whole ellipse", [](Surface& g) { g.Ellipse(50, 50, 0, 360, 10, 10); }, true},
      {"fill", [](Surface& g) { g.FloodFill(0, 0, 5); }, true},
      {"raw pixel", [](Surface& g) { g.set_pixel(5, 5, 1); }, true},
      {"palette entry",
       [](Surface& g) {
         g.set_palette_entry(3, Rgb{1, 2, 3});
       },
       true},
      {"background colour", [](Surface& g) { g.SetBkColor(1); }, true},
      {"text of blanks", [](Surface& g) { g.OutTextXY(0, 0, "   "); }, false},
      {"line off the viewport",
       [](Surface& g) {
         // Drawing here starts at x = 20, beyond the last column, 9, so the line is cut away
         // completely.
         g.SetViewPort(0, 0, 9, 9, ClipOn);
         g.Line(20, 0, 30, 0);
       },
       false},
      {"same background again", [](Surface& g) { g.SetBkColor(0); }, false},
      {"state only",
       [](Surface& g) {
         g.SetColor(3);
         g.SetFillStyle(HatchFill, 4);
         g.SetLineStyle(SolidLn, 0, ThickWidth);
       },
       false},
  };
  for (const Case& c : cases) {
    s->Reset();
    // Read after the reset, which may itself move the counter.
    const uint64_t before = s->version();
    c.change(*s);
    EXPECT_EQ(s->version() > before, c.grows) << c.what;
  }
  s->PutPixel(0, 0, 1);
  const uint64_t drawn = s->version();
  // Clearing wipes a visible pixel, so it is a change like any other. A reset that set the counter
  // back would hide it.
  s->Reset();
  EXPECT_GT(s->version(), drawn) << "clearing a drawn picture";
}

TEST_F(SurfaceTest, ResetRestoresTheStartOfGraphics) {
  s->SetViewPort(10, 10, 20, 20, false);
  s->SetColor(3);
  s->SetFillStyle(HatchFill, 4);
  s->SetLineStyle(SolidLn, 0, ThickWidth);
  s->SetTextStyle(DefaultFont, HorizDir, 4);
  s->SetBkColor(2);
  s->set_palette_entry(7, Rgb{1, 1, 1});
  // Comes after the settings so that there are also pixels to clear, painted in the small
  // viewport.
  s->FloodFill(0, 0, 5);
  s->Reset();
  EXPECT_EQ(ExtentOfDrawn(*s).count, 0);
  // Covers both palette changes made above, the background colour and entry 7.
  EXPECT_EQ(s->palette(), kVgaPalette);
  const Surface::ViewPort& vp = s->viewport();
  EXPECT_EQ((Box{vp.x1, vp.y1, vp.x2, vp.y2}), (Box{0, 0, 639, 479}));
  EXPECT_TRUE(vp.clip);
  EXPECT_EQ(s->color(), 15);
  EXPECT_EQ(s->fill_pattern(), SolidFill);
  EXPECT_EQ(s->fill_color(), 15);
  EXPECT_EQ(s->line_thickness(), NormWidth);
  EXPECT_EQ(s->text_magnification(), 1);
}

TEST_F(SurfaceTest, TextIsTheModelsAtEverySizeAcrossEveryEdge) {
  // Over a patterned background, so that only the set bits may change; the viewport starts off
  // the eight-pixel grid.
  const std::string text = "A\x9F\xDBg\x01 \xB0\xFF";
  struct Place {
    const char* where;
    // Whole cells and pixels are kept apart so that a place means the same at every size: -1 cell
    // and 3 pixels is x = -5 at size 1 and -13 at size 2.
    int x, y;  // in units of the cell size n, plus pixels
    int x_px, y_px;
  } places[] = {
      {"inside", 0, 0, 3, 5},
      {"over the left edge", -1, 0, 3, 2},
      {"over the top edge", 0, -1, 7, 3},
      {"over the right edge", 0, 0, 95, 20},
      {"over the bottom edge", 0, 0, 1, 44},
      {"over the top left corner", -2, -1, 5, 1},
      {"past the left edge", -9, 0, 0, 0},
      {"past the bottom edge", 0, 0, 0, 52},
      {"over the screen's right edge", 0, 0, 500, 30},
  };
  for (bool clip : {true, false}) {
    for (int n : {1, 2, 3, 4, 10}) {
      for (const Place& p : places) {
        s->Reset();
        s->SetFillStyle(InterleaveFill, 3);
        s->FloodFill(0, 0, 5);
        // Screen columns 101 to 198 and rows 99 to 149, so none of the left, right, top and bottom
        // edges falls on the start of a group of eight.
        s->SetViewPort(101, 99, 198, 149, clip);
        s->SetTextStyle(DefaultFont, HorizDir, n);
        s->SetColor(14);
        // The text has eight characters, so a start of -9 cells ends one cell short of the left
        // edge. Clipped, nothing may show; unclipped, the part on the screen must.
        const int x = p.x * 8 * n + p.x_px, y = p.y * 8 * n + p.y_px;
        const std::string what = std::string(p.where) + ", size " + std::to_string(n) +
                                 (clip ? ", clipped" : ", unclipped");
        ExpectLikeModel(
            *s, [&](Surface& g) { g.OutTextXY(x, y, text); }, [&](Model& m) { m.Text(x, y, text); },
            what);
        // The same text again changes nothing, however it is cut.
        ExpectLikeModel(
            *s, [&](Surface& g) { g.OutTextXY(x, y, text); }, [&](Model& m) { m.Text(x, y, text); },
            what + ", again");
      }
    }
  }
}

TEST_F(SurfaceTest, FloodFillIsTheModelsInViewportsWithObstacles) {
  std::mt19937 random(866);  // the raw engine's output is the same on every library
  // A number from 0 to n - 1, so n must be positive.
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  struct Fill {
    int pattern, color;
  } fills[] = {
      {SolidFill, 14}, {InterleaveFill, 12}, {HatchFill, 7}, {InterleaveFill, 5}, {SolidFill, 5}};
  for (int scene = 0; scene < 40; ++scene) {
    for (const Fill& f : fills) {
      s->Reset();
      // Seeded anew for every fill, so that the five fills of a scene meet the same walls,
      // viewport and seed and differ only in pattern and colour.
      random.seed(scene);
      // A patterned background with other colours in it, then walls of the border colour:
      // none in the first scenes, then more and more.
      s->SetFillStyle(HatchFill, 9);
      s->FloodFill(0, 0, 5);
      // Colours 1 to 4, never the border colour 5, so these dots must be painted over and not stop
      // the fill.
      for (int i = 0; i < 30; ++i) s->PutPixel(below(640), below(480), 1 + below(4));
      // No walls up to scene 4, then scene / 2: two in scene 5 and 19 in scene 39.
      const int walls = scene < 5 ? 0 : scene / 2;
      s->SetColor(5);
      for (int i = 0; i < walls; ++i) {
        const int x = below(640), y = below(480);
        // About a third each of rectangles, lines and single pixels. Some run off the screen,
        // which the surface has to cut.
        if (below(3) == 0) {
          s->Rectangle(x, y, x + below(120), y + below(90));
        } else if (below(2) == 0) {
          s->Line(x, y, x + below(200) - 100, y + below(200) - 100);
        } else {
          s->PutPixel(x, y, 5);
        }
      }
      // Viewports off the eight-pixel grid, from a single pixel to the whole screen.
      const int x1 = scene % 10 == 0 ? 0 : below(600), y1 = scene % 10 == 0 ? 0 : below(440);
      // Every tenth scene uses the whole screen. The others are 1 to 160 pixels wide and 1 to 100
      // high, cut at the screen's edge.
      const int x2 = scene % 10 == 0 ? 639 : std::min(639, x1 + below(160));
      const int y2 = scene % 10 == 0 ? 479 : std::min(479, y1 + below(100));
      // Every third scene has clipping off. The model keeps a fill in the viewport all the same,
      // so the surface must too.
      s->SetViewPort(x1, y1, x2, y2, scene % 3 != 0);
      s->SetFillStyle(f.pattern, f.color);
      // Relative to the viewport and always inside it, but possibly on a wall, in which case
      // neither side may paint anything.
      const int seed_x = below(x2 - x1 + 1), seed_y = below(y2 - y1 + 1);
      ExpectLikeModel(
          *s, [&](Surface& g) { g.FloodFill(seed_x, seed_y, 5); },
          [&](Model& m) { m.Flood(seed_x, seed_y, 5); },
          "scene " + std::to_string(scene) + ", pattern " + std::to_string(f.pattern) + " in " +
              std::to_string(f.color));
    }
  }
}

TEST_F(SurfaceTest, ClippedFilledEllipsesAreTheWholeOnesCutAtTheViewport) {
  struct Case {
    int x1, y1, x2, y2;  // the viewport
    int x, y, rx, ry;    // the ellipse, relative to it
  } cases[] = {{101, 99, 198, 149, -5, 20, 30, 12},
               {101, 99, 198, 149, 90, 3, 47, 12},
               {13, 7, 40, 30, 14, 12, 60, 50},
               {600, 450, 639, 479, 30, 20, 20, 20},
               {3, 3, 3, 3, 0, 0, 5, 5},
               // One pixel past one edge: left, right, top, bottom.
               {101, 99, 198, 149, 48, 25, 49, 25},
               {101, 99, 198, 149, 49, 25, 49, 25},
               {101, 99, 198, 149, 48, 24, 48, 25},
               {101, 99, 198, 149, 48, 26, 48, 25}};
  // The last four cases miss by a single pixel. The viewport is 98 x 51, so x = 48 with rx = 49
  // reaches from -1 to 97: one column too far on the left and exactly to the edge on the right.
  for (const Case& c : cases) {
    for (int pattern : {SolidFill, InterleaveFill, HatchFill}) {
      // Builds the same scene from scratch with the clip flag as the only difference. The
      // background is laid before the viewport is set, so it covers the entire screen.
      auto draw = [&](Surface& g, bool clip) {
        g.Reset();
        g.SetFillStyle(InterleaveFill, 3);
        g.FloodFill(0, 0, 5);
        g.SetViewPort(c.x1, c.y1, c.x2, c.y2, clip);
        g.SetFillStyle(pattern, 10);
        g.SetColor(8);
        g.FillEllipse(c.x, c.y, c.rx, c.ry);
      };
      draw(*s, true);
      auto whole = std::make_unique<Surface>();
      draw(*whole, false);
      auto background = std::make_unique<Surface>();
      background->SetFillStyle(InterleaveFill, 3);
      background->FloodFill(0, 0, 5);
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
          // Inside the viewport the clipped ellipse must equal the unclipped one, outline and
          // pattern included. Outside it the background must be untouched.
          ASSERT_EQ(s->pixel(x, y), in ? whole->pixel(x, y) : background->pixel(x, y))
              << "viewport at " << c.x1 << "," << c.y1 << ", pattern " << pattern << ", pixel " << x
              << "," << y;
        }
      }
    }
  }
}

TEST_F(SurfaceTest, ExtremeArgumentsAreClippedWithoutOverflow) {
  // The distance between the ends is 2^32 - 1, more than an int holds, and of the whole line just
  // the 640 pixels of row 7 are visible.
  s->Line(INT_MIN, 7, INT_MAX, 7);
  EXPECT_EQ(ExtentOfDrawn(*s).box, (Box{0, 7, 639, 7}));
  s->Reset();
  s->Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  s->Line(5, INT_MAX, 5, INT_MIN);
  // Angles and radii at the limits, one radius negative. For this call and those below it the test
  // asks only that they return and leave the line at x = 5 alone.
  s->Ellipse(320, 240, INT_MIN, INT_MAX, INT_MAX, INT_MIN);
  s->FillEllipse(INT_MAX, INT_MAX, 100000, 100000);
  s->OutTextXY(INT_MAX, INT_MIN, "\xDB\xDB");
  s->PutPixel(INT_MIN, INT_MAX, 3);
  s->set_pixel(-1, 480, 3);
  // This pixel belongs to the vertical line drawn from INT_MAX up to INT_MIN, which must cross the
  // screen in spite of its ends.
  EXPECT_EQ(s->pixel(5, 100), 15);
}

}  // namespace
}  // namespace kotir

namespace kotir {
namespace {

// Where no one sees the picture the drawing calls keep the state alone: after any calls, every
// part of the state the game or a device reads is the drawing surface's, and no pixel is set.
TEST(StateOnlySurface, KeepsTheDrawingStateOfEveryCallAndNoPixel) {
  Surface drawn;
  Surface bare(Drawing::kStateOnly);
  EXPECT_TRUE(drawn.draws_pixels());
  EXPECT_FALSE(bare.draws_pixels());
  std::mt19937 random(5);
  // Both bounds are included.
  auto any = [&](int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(random);
  };
  using Call = std::function<void(Surface&)>;
  for (int step = 0; step < 3000; ++step) {
    // The ranges go 20 beyond the screen on each side, so edges are crossed and viewports get
    // refused; e goes below 0 and above 15 to try colours, styles and sizes out of range.
    const int a = any(-20, 660), b = any(-20, 500), c = any(-20, 660), d = any(-20, 500);
    const int e = any(-3, 20), f = any(0, 400);
    // The lambdas hold this step's numbers by reference, so the list is built anew in each step
    // and the same call with the same values goes to both surfaces.
    const Call kCalls[] = {
        [&](Surface& s) { s.SetViewPort(a, b, c, d, e % 2 == 0); },
        [&](Surface& s) { s.SetColor(e); },
        [&](Surface& s) { s.SetBkColor(e); },
        [&](Surface& s) { s.SetFillStyle(e, f); },
        [&](Surface& s) { s.SetLineStyle(SolidLn, 0, e); },
        [&](Surface& s) { s.SetTextStyle(DefaultFont, HorizDir, e); },
        [&](Surface& s) { s.OutTextXY(a, b, "\xDB 12.5"); },
        [&](Surface& s) { s.Line(a, b, c, d); },
        [&](Surface& s) { s.Rectangle(a, b, c, d); },
        [&](Surface& s) { s.Ellipse(a, b, f, f + e, e, f % 50); },
        [&](Surface& s) { s.FillEllipse(a, b, f % 60, e); },
        [&](Surface& s) { s.FloodFill(a, b, e); },
        [&](Surface& s) { s.PutPixel(a, b, e); },
        [&](Surface& s) {
          s.set_palette_entry(e, {1, 2, 3});
        },
    };
    // Once, half-way, the start of graphics again.
    const Call reset = [](Surface& s) { s.Reset(); };
    const Call& call = step == 1500 ? reset : kCalls[any(0, std::size(kCalls) - 1)];
    call(drawn);
    // Taken between the two calls, just before the state-only surface gets its own, so that the
    // check below sees the effect of this one call.
    const uint64_t version = bare.version();
    const auto palette = bare.palette();
    call(bare);
    ASSERT_EQ(bare.color(), drawn.color()) << "step " << step;
    ASSERT_EQ(bare.fill_pattern(), drawn.fill_pattern());
    ASSERT_EQ(bare.fill_color(), drawn.fill_color());
    ASSERT_EQ(bare.line_thickness(), drawn.line_thickness());
    ASSERT_EQ(bare.text_magnification(), drawn.text_magnification());
    const Surface::ViewPort& v = bare.viewport();
    const Surface::ViewPort& w = drawn.viewport();
    ASSERT_EQ((Box{v.x1, v.y1, v.x2, v.y2}), (Box{w.x1, w.y1, w.x2, w.y2}));
    ASSERT_EQ(v.clip, w.clip);
    ASSERT_EQ(bare.palette(), drawn.palette());
    // Only a colour shown differently is a change to it.
    ASSERT_EQ(bare.version() != version, bare.palette() != palette);
  }
  // Shows that the random calls did draw on the ordinary surface; without that, an empty
  // state-only picture would prove nothing.
  EXPECT_GT(ExtentOfDrawn(drawn).count, 0);
  EXPECT_EQ(ExtentOfDrawn(bare).count, 0);
}

// A picture's rows copied in at once are the same as pixel by pixel, cut at the screen, and
// mark only the rows they change.
TEST(SurfaceRows, ARowIsItsPixelsSetOneByOneCutAtTheScreen) {
  const struct {
    // The cases start left of the screen, run past the right edge or past both, lie wholly beside,
    // above or below it, or are empty.
    int x, y, count;
  } kCases[] = {{0, 0, 640},   {-5, 3, 20},  {630, 479, 20}, {-700, 10, 640},
                {639, 10, 1},  {640, 10, 5}, {0, -1, 640},   {0, 480, 640},
                {100, 200, 0}, {-1, 5, 642}, {300, 7, 300},  {5, 5, 3}};
  std::mt19937 random(9);
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "row at (" << c.x << ", " << c.y << "), " << c.count);
    std::vector<uint8_t> colors(static_cast<size_t>(c.count));
    for (uint8_t& color : colors) color = static_cast<uint8_t>(random() % 32);  // 16+ too
    Surface rows, pixels;
    rows.set_row(c.x, c.y, colors);
    // The reference: one call per pixel, with those off the screen dropped by set_pixel().
    for (int i = 0; i < c.count; ++i) pixels.set_pixel(c.x + i, c.y, colors[i]);
    EXPECT_EQ(Copy(rows), Copy(pixels));
    for (int y = 0; y < kScreenHeight; ++y) {
      // Both surfaces are new, so a mark of 0 means that the row never changed. Only marked or
      // unmarked is compared, since 640 single calls may count further than one row call.
      ASSERT_EQ(rows.row_version(y) != 0, pixels.row_version(y) != 0) << "row " << y;
    }
    // The same row again changes nothing.
    const uint64_t version = rows.version();
    rows.set_row(c.x, c.y, colors);
    // Even a row that was partly cut off must be recognised as already there, or copying an
    // unchanged picture would look like a change.
    EXPECT_EQ(rows.version(), version);
  }
}

}  // namespace
}  // namespace kotir
