// The 640 x 480 picture of colour numbers 0..15 and the drawing operations the game uses.
// It knows nothing of any device: a device shows pixels() through palette().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/formats/rgb.h"

namespace kotir {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Fill styles, line styles and text styles as the game names them.
enum FillStyle : int { SolidFill = 1, HatchFill = 7, InterleaveFill = 9 };
enum LineThickness : int { NormWidth = 1, ThickWidth = 3 };
inline constexpr int SolidLn = 0;
inline constexpr int DefaultFont = 0;
inline constexpr int HorizDir = 0;
inline constexpr bool ClipOn = true;

// The standard VGA colours of the 16 colour numbers.
extern const std::array<Rgb, 16> kVgaPalette;

// Whether the drawing calls paint pixels. Where no one sees the picture (the harness saving
// no screenshot, a server checking a game) they keep the drawing state alone, which is all the
// game reads back, and cost next to nothing.
enum class Drawing { kPixels, kStateOnly };

// The picture's colour numbers, in memory the system hands out zeroed: a surface that never
// paints (the harness saving no screenshot) then neither zeroes nor touches its 300 KB, a
// tenth of such a game's start.
class PixelPlane {
 public:
  static constexpr size_t kSize = size_t{kScreenWidth} * kScreenHeight;
  PixelPlane();
  PixelPlane(const PixelPlane& other);
  PixelPlane& operator=(const PixelPlane& other);
  ~PixelPlane();
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + kSize; }
  void fill(uint8_t value);

 private:
  uint8_t* data_;
};

class Surface {
 public:
  explicit Surface(Drawing drawing = Drawing::kPixels);

  // The state right after graphics starts: all pixels 0, default palette, viewport the whole
  // screen, colour 15, solid fill in 15, normal lines, text magnification 1.
  void Reset();

  int GetMaxX() const { return kScreenWidth - 1; }
  int GetMaxY() const { return kScreenHeight - 1; }

  // Corners inclusive in screen coordinates; later coordinates count from (x1, y1). A viewport
  // off the screen or inside out is refused and the old one stays. Inline, as the game sets
  // one around nearly every drawing.
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
    if (x1 < 0 || y1 < 0 || x2 >= kScreenWidth || y2 >= kScreenHeight || x1 > x2 || y1 > y2) {
      return;
    }
    viewport_ = {x1, y1, x2, y2, clip};
  }
  void SetColor(int color);
  // Colour number 0 shows as the standard colour `color`, pixels already drawn included.
  void SetBkColor(int color);
  // Set bits of the pattern in `color`, clear bits in colour 0. The 8 x 8 patterns repeat
  // from the screen's top left whatever the viewport, so refilling an area restores it.
  void SetFillStyle(int pattern, int color);
  void SetLineStyle(int style, unsigned pattern, int thickness);
  void SetTextStyle(int font, int direction, int magnification);

  // The drawing calls are inline, so that where no pixel is painted they cost no call.
  // Draws only the set pixels of each 8 x 8 glyph, magnified; `text` is CP866.
  void OutTextXY(int x, int y, std::string_view text) {
    if (draws_pixels()) PaintText(x, y, text);
  }
  void Line(int x1, int y1, int x2, int y2) {
    if (draws_pixels()) PaintLine(x1, y1, x2, y2);
  }
  void Rectangle(int x1, int y1, int x2, int y2) {
    if (draws_pixels()) PaintRectangle(x1, y1, x2, y2);
  }
  // Arc from a1 counter-clockwise to a2, degrees from 3 o'clock; 360 is 0, and 0 to 360 the
  // whole ellipse. One pixel wide whatever the line width.
  void Ellipse(int x, int y, int a1, int a2, int rx, int ry) {
    if (draws_pixels()) PaintEllipse(x, y, a1, a2, rx, ry);
  }
  // Interior in the fill style, outline in the current colour.
  void FillEllipse(int x, int y, int rx, int ry) {
    if (draws_pixels()) PaintFilledEllipse(x, y, rx, ry);
  }
  // Fills the region around (x, y) up to pixels of colour `border` and the viewport's edge.
  void FloodFill(int x, int y, int border) {
    if (draws_pixels()) PaintFloodFill(x, y, border);
  }
  // Viewport-relative, clipped, in the given colour.
  void PutPixel(int x, int y, int color) {
    if (draws_pixels()) PaintPixel(x, y, color);
  }

  // False when the drawing calls keep the state only: the pixels then stay 0.
  bool draws_pixels() const { return drawing_ == Drawing::kPixels; }

  // Raw access in screen coordinates, outside the drawing state (pictures, screenshots).
  uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
  // Inline, as a picture is copied in pixel by pixel.
  void set_pixel(int x, int y, uint8_t color) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    uint8_t& p = pixels_[static_cast<size_t>(y) * kScreenWidth + x];
    color &= 15;
    if (p != color) {
      p = color;
      row_version_[y] = ++version_;
    }
  }
  // set_pixel along a row from (x, y) rightwards, for a picture copied in a row at a time;
  // the part off the screen is dropped.
  void set_row(int x, int y, std::span<const uint8_t> colors);
  const uint8_t* pixels() const { return pixels_.data(); }
  void Clear();  // every pixel 0

  // What each colour number shows now.
  const std::array<Rgb, 16>& palette() const { return palette_; }
  void set_palette_entry(int index, Rgb rgb);
  void reset_palette();
  // The picture as RGB triples, 640 * 480 * 3 bytes, through the palette.
  void ToRgb(uint8_t* out) const;

  // Grows on every change of pixels or palette, so that a device presents only what changed.
  uint64_t version() const { return version_; }
  // The version at which row y last changed (0: never), so that a device compares only the
  // rows drawn since it last looked. A palette change changes no row.
  uint64_t row_version(int y) const { return row_version_[y]; }

  // Drawing state, for tests and for routines that must restore it.
  int color() const { return color_; }
  int fill_pattern() const { return fill_pattern_; }
  int fill_color() const { return fill_color_; }
  int line_thickness() const { return thickness_; }
  int text_magnification() const { return magnification_; }
  struct ViewPort {
    int x1, y1, x2, y2;
    bool clip;
  };
  const ViewPort& viewport() const { return viewport_; }

 private:
  struct Rect {
    int x1, y1, x2, y2;  // screen coordinates, inclusive
  };
  void PaintText(int x, int y, std::string_view text);
  void PaintLine(int x1, int y1, int x2, int y2);
  void PaintRectangle(int x1, int y1, int x2, int y2);
  void PaintEllipse(int x, int y, int a1, int a2, int rx, int ry);
  void PaintFilledEllipse(int x, int y, int rx, int ry);
  void PaintFloodFill(int x, int y, int border);
  void PaintPixel(int x, int y, int color);
  // Where drawing may go: the viewport with clipping on, else the whole screen.
  Rect ClipRect() const;
  // Pixels changed in screen rows y1..y2 (clamped to the screen). Once a drawing, so kept out
  // of line, where it is written once in the page's download.
  [[gnu::noinline]] void Changed(int64_t y1, int64_t y2);
  // One pixel in screen coordinates, dropped outside `clip`.
  void Plot(int64_t sx, int64_t sy, int color, const Rect& clip);
  // What the fill style paints at a screen pixel; the patterns are tied to the screen, not
  // to the viewport.
  void FillSpan(int64_t sx1, int64_t sx2, int64_t sy, const Rect& clip);
  struct QuadrantPoint {
    int64_t x, y;
  };
  // The outline points of an ellipse's quadrant, into quadrant_.
  void CollectQuadrant(int64_t rx, int64_t ry);
  // The whole outline around (cx, cy) in the current colour, from quadrant_.
  void PlotWholeOutline(int64_t cx, int64_t cy, int64_t rx, int64_t ry, const Rect& clip);
  // The whole of `area`, inside the screen, in the fill style.
  void FillRect(const Rect& area);
  // True if a pixel inside `area` has the colour.
  bool HasColorIn(const Rect& area, int color) const;

  Drawing drawing_;
  PixelPlane pixels_;
  std::array<Rgb, 16> palette_{};
  uint64_t version_ = 0;
  std::array<uint64_t, kScreenHeight> row_version_{};
  ViewPort viewport_{0, 0, kScreenWidth - 1, kScreenHeight - 1, true};
  int color_ = 15;
  int fill_pattern_ = SolidFill;
  int fill_color_ = 15;
  int thickness_ = NormWidth;
  int magnification_ = 1;
  // The fill style's colours, by screen row modulo 8: eight pixels a row, in memory order.
  std::array<uint64_t, 8> fill_tile_{};
  // An outline's points, the filled ellipse's row ends and the flood fill's marks and seeds,
  // kept from one call to the next so that drawing allocates nothing.
  std::vector<QuadrantPoint> quadrant_;
  std::vector<int64_t> ellipse_inner_x_;
  std::vector<uint8_t> flood_done_;
  struct Seed {
    int x, y;
  };
  std::vector<Seed> flood_seeds_;
};

}  // namespace kotir
