// Draws the program's icon from the title picture's art (its colours, gold coin, candles and
// cyan average) at every size asked for, as RGBA PNG files, and writes the window's icon as a
// C++ source of RGBA bytes, so the installed icons and the window show the same picture.
// Usage: make_icons <out dir> <window icon size> <size>...
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/formats/font8x8.h"
#include "machine/seam/surface.h"
#include "title_art.h"

namespace kotir {
namespace {

constexpr int kSmallestSize = 16;
constexpr int kLargestSize = 512;
// Samples per pixel along each axis: the edges of the coin and the average line are smooth.
constexpr int kSamples = 8;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

Rgba Opaque(int colour) {
  const Rgb& c = kTitlePalette[static_cast<size_t>(colour)];
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
}

Rgba Mix(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// The picture in pixels of one size; shapes with straight edges snap to whole pixels, so that
// the small sizes stay sharp.
class IconArt {
 public:
  explicit IconArt(int size_px) : size_(size_px) {}

  // Colour at a point, in pixels from the top left corner.
  Rgba At(double x, double y) const {
    Rgba colour;
    const double margin = Px(1.0 / 32);
    const double radius = Px(0.16);
    if (!InRoundedSquare(x, y, {margin, radius})) return colour;
    colour = Mix(Opaque(kPanel), Opaque(kNight), y / size_);
    if (!Small()) {
      for (const double row : {0.44, 0.60, 0.76}) {
        if (InRect(x, y, margin, Snap(row), size_ - margin, Snap(row) + Thin())) {
          colour = Opaque(kGrid);
        }
      }
    }
    Candles(x, y, colour);
    // Too fine for the smallest sizes, where it would only blur the candles.
    if (!Small()) Average(x, y, colour);
    Coin(x, y, colour);
    // The title's frame: gold, and bronze outside it where there is room.
    const double frame = std::max(1.0, Snap(0.035));
    if (!InRoundedSquare(x, y, {margin + frame, radius - frame})) colour = Opaque(kGold);
    if (!Small() && !InRoundedSquare(x, y, {margin + frame / 3, radius - frame / 3})) {
      colour = Opaque(kBronze);
    }
    return colour;
  }

 private:
  bool Small() const { return size_ < 32; }
  double Px(double unit) const { return unit * size_; }
  double Snap(double unit) const { return std::round(unit * size_); }
  double Thin() const { return std::max(1.0, Snap(0.012)); }

  static bool InRect(double x, double y, double x1, double y1, double x2, double y2) {
    return x >= x1 && x < x2 && y >= y1 && y < y2;
  }

  // The icon's square, `inset` in from each side, its corners rounded by `radius`.
  struct Rounded {
    double inset, radius;
  };
  bool InRoundedSquare(double x, double y, Rounded square) const {
    const double low = square.inset, high = size_ - square.inset;
    const double radius = square.radius;
    if (!InRect(x, y, low, low, high, high)) return false;
    const double cx = std::clamp(x, low + radius, high - radius);
    const double cy = std::clamp(y, low + radius, high - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  }

  // A rising market: green, red, green, green, from low on the left to high on the right.
  struct Candle {
    double centre, body_top, body_bottom, high, low;
    bool rising;
  };
  static constexpr std::array<Candle, 4> kCandles = {{
      {0.25, 0.64, 0.78, 0.58, 0.84, true},
      {0.43, 0.56, 0.66, 0.50, 0.72, false},
      {0.61, 0.42, 0.60, 0.35, 0.66, true},
      {0.79, 0.22, 0.46, 0.15, 0.52, true},
  }};

  void Candles(double x, double y, Rgba& colour) const {
    // Whole pixels, the wick of the body's parity, so that it stands in the body's middle.
    const double body = std::max(3.0, Snap(0.11));
    double wick = std::max(1.0, Snap(0.02));
    if (std::fmod(body - wick, 2.0) != 0) wick += 1;
    const double edge = std::max(1.0, Snap(0.02));
    for (const Candle& c : kCandles) {
      const double left = Snap(c.centre) - std::floor(body / 2);
      const double wick_left = left + (body - wick) / 2;
      const int shade = c.rising ? kGreen : kRed;
      if (InRect(x, y, wick_left, Snap(c.high), wick_left + wick, Snap(c.low))) {
        colour = Opaque(shade);
      }
      const double top = Snap(c.body_top), bottom = Snap(c.body_bottom);
      if (InRect(x, y, left, top, left + body, bottom)) {
        // A falling candle is dark inside its red edge, as on the title.
        const bool inside =
            InRect(x, y, left + edge, top + edge, left + body - edge, bottom - edge);
        colour = Opaque(!c.rising && inside && !Small() ? kDarkRed : shade);
      }
    }
  }

  // The cyan moving average, a thick line through the candles.
  void Average(double x, double y, Rgba& colour) const {
    static constexpr std::array<std::array<double, 2>, 5> kPoints = {
        {{0.10, 0.80}, {0.34, 0.68}, {0.52, 0.58}, {0.70, 0.44}, {0.90, 0.26}}};
    const double half = std::max(0.7, Px(0.022));
    for (size_t i = 0; i + 1 < kPoints.size(); ++i) {
      const double ax = Px(kPoints[i][0]), ay = Px(kPoints[i][1]);
      const double bx = Px(kPoints[i + 1][0]), by = Px(kPoints[i + 1][1]);
      const double dx = bx - ax, dy = by - ay;
      const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
      if (ex * ex + ey * ey <= half * half) colour = Opaque(kCyan);
    }
  }

  // The title's coin: a bronze shadow, the gold disc with a pale rim, and the font's '$'.
  void Coin(double x, double y, Rgba& colour) const {
    const double cx = Px(0.31), cy = Px(0.30), r = Px(Small() ? 0.19 : 0.17);
    const double shadow = std::max(1.0, Px(0.02));
    auto distance = [&](double ox, double oy) { return std::hypot(x - ox, y - oy); };
    if (distance(cx + shadow, cy + shadow) <= r) colour = Opaque(kBronze);
    if (distance(cx, cy) <= r) colour = Opaque(kPaleGold);
    if (distance(cx, cy) <= r - std::max(1.0, Px(0.02))) colour = Opaque(kGold);
    if (Small()) return;
    // The glyph's 8 x 8 cells, magnified as the title magnifies its letters.
    const double cell = std::max(1.0, std::floor(r * 1.3 / 8));
    const double left = std::round(cx - 4 * cell), top = std::round(cy - 4 * cell);
    const int column = static_cast<int>(std::floor((x - left) / cell));
    const int row = static_cast<int>(std::floor((y - top) / cell));
    if (column < 0 || column > 7 || row < 0 || row > 7) return;
    if ((kFont8x8['$'][static_cast<size_t>(row)] >> (7 - column)) & 1) colour = Opaque(kBronze);
  }

  int size_;
};

// Straight (not premultiplied) RGBA, rows top down.
std::vector<uint8_t> DrawIcon(int size_px) {
  const IconArt art(size_px);
  std::vector<uint8_t> rgba(static_cast<size_t>(size_px) * size_px * 4);
  for (int py = 0; py < size_px; ++py) {
    for (int px = 0; px < size_px; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = art.At(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size_px + px) * 4];
      auto byte = [](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      if (a > 0) {
        out[0] = byte(r / a);
        out[1] = byte(g / a);
        out[2] = byte(b / a);
      }
      out[3] = byte(a / (kSamples * kSamples));
    }
  }
  return rgba;
}

bool WriteRgbaPng(const std::string& path, int size_px, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size_px);
  image.height = static_cast<png_uint_32>(size_px);
  image.format = PNG_FORMAT_RGBA;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), size_px * 4, nullptr) != 0;
  png_image_free(&image);
  return written;
}

bool WriteWindowIconSource(const std::string& path, int size_px, const std::vector<uint8_t>& rgba) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Written by make_icons: the window's icon, " << size_px << " x " << size_px
      << " RGBA.\n#include \"base/formats/window_icon.h\"\n\nnamespace kotir {\n\nnamespace {\n"
      << "const uint8_t kPixels[" << rgba.size() << "] = {\n";
  for (size_t i = 0; i < rgba.size(); ++i) {
    out << (i % 16 == 0 ? "    " : " ") << static_cast<int>(rgba[i]) << ',';
    if (i % 16 == 15) out << '\n';
  }
  out << "};\n}  // namespace\n\nconst WindowIcon kWindowIcon = {" << size_px << ", " << size_px
      << ", kPixels};\n\n}  // namespace kotir\n";
  out.close();
  return static_cast<bool>(out);
}

bool ParseSize(const char* text, int& size_px) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < kSmallestSize || value > kLargestSize) return false;
  size_px = static_cast<int>(value);
  return true;
}

}  // namespace
}  // namespace kotir

int main(int argc, char** argv) {
  int window_size_px = 0;
  if (argc < 4 || !kotir::ParseSize(argv[2], window_size_px)) {
    std::fprintf(stderr, "usage: make_icons <out dir> <window icon size> <size>...\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int i = 3; i < argc; ++i) {
    int size_px = 0;
    if (!kotir::ParseSize(argv[i], size_px)) {
      std::fprintf(stderr, "make_icons: no icon of size %s\n", argv[i]);
      return 2;
    }
    const std::string path = dir + "/icon-" + std::to_string(size_px) + ".png";
    if (!kotir::WriteRgbaPng(path, size_px, kotir::DrawIcon(size_px))) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const std::string source = dir + "/window_icon.cpp";
  if (!kotir::WriteWindowIconSource(source, window_size_px, kotir::DrawIcon(window_size_px))) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", source.c_str());
    return 1;
  }
  return 0;
}
