// The picture's placement and scaling: whole multiples repeat pixels exactly, fit sizes stay
// sharp with blends only at seams, every pixel as a model of the scaling puts it, and
// redrawing a changed part gives the same pixels as drawing everything again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "devices/sdl/picture_scaler.h"
#include "machine/seam/surface.h"

namespace kotir {
namespace {

// Checks where the picture lands in a window and which colour each output pixel gets. Placement
// and opening sizes are compared with tables of worked cases. Scaling is drawn into an Output in
// memory and compared with plain repetition, with a separate integer model of the blending, or
// with a second, full drawing. In each drawing test the scaler gets its target before the first
// Draw, and both the target and the part to redraw are in output coordinates.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr PixelFormat kRgb{16, 8, 0, 0};
// The top byte is not zero, while colours packed with kRgb, whose alpha is 0, leave it zero. A
// pixel nobody drew therefore can't pass for a drawn one.
constexpr uint32_t kUntouched = 0x12345678;
constexpr size_t kPixels = size_t{kScreenWidth} * kScreenHeight;

using Picture = std::vector<uint8_t>;

// The standard fixes mt19937's sequence, so a seed gives the same picture on every platform and a
// failure can be repeated. The remainder by 16 keeps each value a valid index into kPalette.
Picture RandomPicture(uint32_t seed) {
  std::mt19937 rng(seed);
  Picture picture(kPixels);
  for (uint8_t& p : picture) p = static_cast<uint8_t>(rng() % 16);
  return picture;
}

// An output of width x height, every pixel kUntouched until drawn.
struct Output {
  Output(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kUntouched) {}
  uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  int pitch() const { return width * static_cast<int>(sizeof(uint32_t)); }
  void Draw(PictureScaler& scaler, const Picture& picture, const SDL_Rect& out) {
    // The scaler gets the address of the part's top left pixel, not of the output's, together with
    // the pitch of a full output row. The part must therefore start inside the output.
    scaler.Draw(picture.data(), kPalette, out, kRgb, &at(out.x, out.y), pitch());
  }
  int width, height;
  std::vector<uint32_t> pixels;
};

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

struct RectCase {
  int width, height;
  ScaleMode mode;
  SDL_Rect expected;
};

// Bars are halved rounding down: 1279 x 959 holds the picture once, leaving 639 / 2 = 319 and 479
// / 2 = 239. A window too small for one whole picture shrinks it even in whole mode, 600 x 480
// giving 600 x 450. For fill, 2560 x 1380 holds two multiples, 960 high, which is under three
// quarters of 1380 (1035), so the fit of 1840 x 1380 is taken.
TEST(PictureRect, WholeScalesOrFitsCentredKeepingTheShape) {
  const RectCase cases[] = {
      {640, 480, ScaleMode::kWhole, {0, 0, 640, 480}},
      {1279, 959, ScaleMode::kWhole, {319, 239, 640, 480}},
      {1280, 1024, ScaleMode::kWhole, {0, 32, 1280, 960}},
      {1920, 1080, ScaleMode::kWhole, {320, 60, 1280, 960}},
      {2560, 1440, ScaleMode::kWhole, {320, 0, 1920, 1440}},
      {3840, 2160, ScaleMode::kWhole, {640, 120, 2560, 1920}},
      {600, 480, ScaleMode::kWhole, {0, 15, 600, 450}},
      {640, 300, ScaleMode::kWhole, {120, 0, 400, 300}},
      {640, 480, ScaleMode::kFit, {0, 0, 640, 480}},
      {1920, 1080, ScaleMode::kFit, {240, 0, 1440, 1080}},
      {3840, 2160, ScaleMode::kFit, {480, 0, 2880, 2160}},
      {1000, 1000, ScaleMode::kFit, {0, 125, 1000, 750}},
      {1279, 959, ScaleMode::kFit, {0, 0, 1279, 959}},
      // Whole where that fills three quarters of the fit's height, else the fit.
      {1366, 768, ScaleMode::kFill, {171, 0, 1024, 768}},
      {1920, 1080, ScaleMode::kFill, {320, 60, 1280, 960}},
      {1280, 1024, ScaleMode::kFill, {0, 32, 1280, 960}},
      {2560, 1440, ScaleMode::kFill, {320, 0, 1920, 1440}},
      {2560, 1380, ScaleMode::kFill, {360, 0, 1840, 1380}},
      {1280, 960, ScaleMode::kFill, {0, 0, 1280, 960}},
      {1000, 1000, ScaleMode::kFill, {0, 125, 1000, 750}},
      {640, 480, ScaleMode::kFill, {0, 0, 640, 480}},
  };
  for (const RectCase& c : cases) {
    const SDL_Rect r = PictureRect(c.width, c.height, c.mode);
    EXPECT_TRUE(SameRect(r, c.expected))
        << c.width << "x" << c.height << " mode " << static_cast<int>(c.mode) << " gave " << r.x
        << "," << r.y << " " << r.w << "x" << r.h;
  }
  // The tighter side decides: 1920 / 640 is 3 but 1040 / 480 is 2. The scale never falls below 1,
  // even where the picture doesn't fit.
  EXPECT_EQ(WholeScale(1920, 1040), 2);
  EXPECT_EQ(WholeScale(3840, 2160), 4);
  EXPECT_EQ(WholeScale(1279, 2000), 1);
  EXPECT_EQ(WholeScale(300, 200), 1);
}

struct OpeningCase {
  const char* what;
  WindowConfig config;
  int room_width, room_height;
  OpeningSize expected;
};

// The last number of an expected size is the scale asked for when it had to be cut, else 0: 3 in a
// room of 1918 x 1015 opens at 2 and reports 3. The opening size doesn't go below 640 x 480, so a
// room of 800 x 400 still gets that, which is why the check on three quarters leaves out rooms
// lower than 480.
TEST(WindowOpeningSize, FillsTheDesktopWellOrKeepsTheScaleAskedForSayingWhenItIsCut) {
  const WindowConfig fill{false, ScaleMode::kFill, 0};
  const auto whole = [](int scale) { return WindowConfig{false, ScaleMode::kWhole, scale}; };
  const OpeningCase cases[] = {
      {"auto on 1366 x 768, no frame", fill, 1366, 768, {1024, 768, 0}},
      {"auto on 1366 x 768 less a panel and a title bar", fill, 1364, 703, {937, 703, 0}},
      {"auto on 1920 x 1080", fill, 1920, 1080, {1280, 960, 0}},
      {"auto on 1920 x 1080 less a panel and a title bar", fill, 1918, 1015, {1280, 960, 0}},
      {"auto on 1280 x 720", fill, 1280, 720, {960, 720, 0}},
      {"auto on 3840 x 2160", fill, 3840, 2160, {2560, 1920, 0}},
      {"auto in less than the picture", fill, 800, 400, {640, 480, 0}},
      {"fit on 1920 x 1080", {false, ScaleMode::kFit, 0}, 1920, 1080, {1440, 1080, 0}},
      {"1 on 1920 x 1080", whole(1), 1920, 1080, {640, 480, 0}},
      {"2 on 1920 x 1080", whole(2), 1918, 1015, {1280, 960, 0}},
      {"3 on 1920 x 1080", whole(3), 1918, 1015, {1280, 960, 3}},
      {"2 on 1366 x 768", whole(2), 1366, 768, {640, 480, 2}},
  };
  for (const OpeningCase& c : cases) {
    const OpeningSize size = WindowOpeningSize(c.config, c.room_width, c.room_height);
    EXPECT_EQ(size.width, c.expected.width) << c.what;
    EXPECT_EQ(size.height, c.expected.height) << c.what;
    EXPECT_EQ(size.cut_from, c.expected.cut_from) << c.what;
    // As large as fits means at least three quarters of the room's height.
    if (c.config.scale == 0 && c.room_height >= 480) {
      EXPECT_GE(4 * size.height, 3 * c.room_height) << c.what;
    }
  }
}

TEST(PictureScaler, WholeMultiplesRepeatEachPixelAndLeaveTheBarsAlone) {
  const Picture picture = RandomPicture(1);
  for (int scale : {1, 2, 3}) {
    Output output(kScreenWidth * scale + 10, kScreenHeight * scale + 6);
    PictureScaler scaler;
    // The output is 10 wider and 6 higher than the scaled picture, which leaves bars of 5 and 3
    // pixels on each side. The drawing below asks for the whole output, so the scaler itself has
    // to keep to the target.
    const SDL_Rect target{5, 3, kScreenWidth * scale, kScreenHeight * scale};
    scaler.SetTarget(target);
    output.Draw(scaler, picture, {0, 0, output.width, output.height});
    // Wrong pixels are counted and reported once per scale, as a check on each could print
    // millions of failures.
    int wrong = 0;
    for (int y = 0; y < output.height; ++y) {
      for (int x = 0; x < output.width; ++x) {
        const bool inside =
            x >= target.x && x < target.x + target.w && y >= target.y && y < target.y + target.h;
        const uint32_t expected =
            inside
                ? kPalette[picture[(y - target.y) / scale * kScreenWidth + (x - target.x) / scale]]
                : kUntouched;
        wrong += output.at(x, y) != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

TEST(PictureScaler, PacksChannelsAndAlphaOfTheOutputFormat) {
  Picture picture(kPixels, 12);  // 0xFF5555
  Output output(kScreenWidth, kScreenHeight);
  PictureScaler scaler;
  scaler.SetTarget({0, 0, kScreenWidth, kScreenHeight});
  // The shifts are for red, green and blue, then come the alpha bits. For 0xFF5555, red FF goes to
  // bits 8 to 15, green 55 to 16 to 23 and blue 55 to 24 to 31, which with alpha FF makes
  // 0x5555FFFF.
  const PixelFormat bgra{8, 16, 24, 0x000000FFu};
  scaler.Draw(picture.data(), kPalette, {0, 0, kScreenWidth, kScreenHeight}, bgra,
              output.pixels.data(), output.pitch());
  EXPECT_EQ(output.at(0, 0), 0x5555FFFFu);
  EXPECT_EQ(output.at(639, 479), 0x5555FFFFu);
}

// Channel by channel, c lies between the two ends.
bool Between(uint32_t c, std::pair<uint32_t, uint32_t> ends) {
  for (int shift : {0, 8, 16}) {
    // Each channel needs its own lower and upper end: from blue 0x0000AA to yellow 0xFFFF55, red
    // and green rise while blue falls.
    const uint32_t cc = c >> shift & 0xFF, ca = ends.first >> shift & 0xFF,
                   cb = ends.second >> shift & 0xFF;
    if (cc < std::min(ca, cb) || cc > std::max(ca, cb)) return false;
  }
  return true;
}

TEST(PictureScaler, FitSizesStaySharpWithBlendsOnlyWhereTwoPixelsMeet) {
  // Left half blue, right half yellow, at 4.5 times: plain smoothing would blur the edge over
  // four or five output pixels; a whole prescale leaves at most two blended ones.
  Picture picture(kPixels, 1);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = kScreenWidth / 2; x < kScreenWidth; ++x) picture[y * kScreenWidth + x] = 14;
  }
  const SDL_Rect target{0, 0, 2880, 2160};
  Output output(target.w, target.h);
  PictureScaler scaler;
  scaler.SetTarget(target);
  output.Draw(scaler, picture, target);
  for (int y : {0, 1000, 2159}) {
    // By the model below, the prescale is 4 and only two output pixels straddle the edge: 1439
    // takes 14/256 of yellow and 1440 takes 242/256. Their neighbours 1438 and 1441 fall between
    // two prescaled copies of one source pixel and stay pure.
    int blended = 0;
    for (int x = 0; x < target.w; ++x) {
      const uint32_t c = output.at(x, y);
      if (c == kPalette[1] || c == kPalette[14]) continue;
      ++blended;
      EXPECT_TRUE(Between(c, {kPalette[1], kPalette[14]})) << x << "," << y;
      EXPECT_NEAR(x, target.w / 2.0, 2) << "a blend away from the edge, row " << y;
    }
    EXPECT_GE(blended, 1) << "row " << y;
    EXPECT_LE(blended, 2) << "row " << y;
    EXPECT_EQ(output.at(0, y), kPalette[1]);
    EXPECT_EQ(output.at(target.w - 1, y), kPalette[14]);
  }
  // One colour throughout scales to exactly that colour, edges included.
  Picture plain(kPixels, 7);
  output.Draw(scaler, plain, target);
  int off = 0;
  for (uint32_t c : output.pixels) off += c != kPalette[7];
  EXPECT_EQ(off, 0);
}

// The intended scaling, from its definition: the picture repeated by the largest whole
// multiple that fits (at least once), then each output pixel taken at its centre on that
// prescaled picture, between the two nearest prescaled pixels' centres (the edge pixels
// beyond them), their weights in 256ths rounded to nearest, across first and then down.
struct ModelSample {
  int a = 0, b = 0;     // source pixels
  uint32_t weight = 0;  // of b, in 256ths
};

std::vector<ModelSample> ModelSamples(int source, int output) {
  const int64_t whole = std::max(1, output / source);
  const int64_t prescaled = source * whole;
  std::vector<ModelSample> samples;
  for (int64_t x = 0; x < output; ++x) {
    // The centre, less half a prescaled pixel, is at num / den prescaled pixels: exact.
    const int64_t num = (2 * x + 1) * prescaled - output;
    const int64_t den = 2 * int64_t{output};
    // Division in C++ rounds toward zero, but this must round down for negative values too. At
    // 2880 wide, x = 0 gives num = -320 and den = 5760, so left is -1 and rest 5440; a left of 0
    // would make rest negative.
    const int64_t left = num >= 0 ? num / den : -((-num + den - 1) / den);
    const int64_t rest = num - left * den;  // 0 <= rest < den
    const auto weight = static_cast<uint32_t>((2 * rest * 256 + den) / (2 * den));
    const auto at = [&](int64_t k) {
      // Clamping comes before the division, so that -1 and 0 both name source pixel 0 and the
      // picture's edge blends only with itself.
      return static_cast<int>(std::clamp<int64_t>(k, 0, prescaled - 1) / whole);
    };
    samples.push_back({at(left), at(left + 1), weight});
  }
  return samples;
}

// The two weights add up to 256, so mixing a colour with itself returns it exactly. Other mixes
// drop the fraction, which makes the order of mixing, across before down, matter to the last bit.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t mixed = 0;
  for (int shift : {0, 8, 16}) {
    const uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    mixed |= ((ca * (256 - weight) + cb * weight) >> 8) << shift;
  }
  return mixed;
}

std::vector<uint32_t> ModelPicture(const Picture& picture, int width, int height) {
  const std::vector<ModelSample> across = ModelSamples(kScreenWidth, width);
  const std::vector<ModelSample> down = ModelSamples(kScreenHeight, height);
  const auto colour = [&](int x, int y) { return kPalette[picture[y * kScreenWidth + x]]; };
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (const ModelSample& row : down) {
    for (const ModelSample& column : across) {
      const uint32_t upper = Mix(colour(column.a, row.a), colour(column.b, row.a), column.weight);
      const uint32_t lower = Mix(colour(column.a, row.b), colour(column.b, row.b), column.weight);
      pixels.push_back(Mix(upper, lower, row.weight));
    }
  }
  return pixels;
}

TEST(PictureScaler, EveryOutputPixelIsWhereThePrescaleAndTheSmoothingPutIt) {
  const Picture picture = RandomPicture(3);
  // The sizes take in a whole multiple (1920 x 1440), one pixel either side of a multiple, where
  // the prescale changes from 1 at 1279 to 2 at 1281, a shrunk picture, and 1100 x 816, whose two
  // sides scale by different factors.
  const std::pair<int, int> sizes[] = {{2880, 2160}, {1100, 816}, {1279, 959}, {1281, 961},
                                       {1920, 1440}, {1000, 750}, {500, 375},  {641, 481}};
  for (const auto& [width, height] : sizes) {
    Output output(width, height);
    PictureScaler scaler;
    scaler.SetTarget({0, 0, width, height});
    output.Draw(scaler, picture, {0, 0, width, height});
    const std::vector<uint32_t> expected = ModelPicture(picture, width, height);
    int wrong = 0, first_x = -1, first_y = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (output.pixels[i] == expected[i]) continue;
      if (wrong++ == 0) {
        first_x = static_cast<int>(i % width);
        first_y = static_cast<int>(i / width);
      }
    }
    EXPECT_EQ(wrong, 0) << width << "x" << height << ": the first wrong pixel at " << first_x << ","
                        << first_y;
  }
}

// The first and last output pixel whose colour a source pixel in first..last takes a share of,
// by the model; -1, -1 when none does.
std::pair<int, int> ModelReach(int source, int output, int first, int last) {
  const std::vector<ModelSample> samples = ModelSamples(source, output);
  std::pair<int, int> reach{-1, -1};
  for (int i = 0; i < output; ++i) {
    const ModelSample& s = samples[static_cast<size_t>(i)];
    const bool a = s.weight < 256 && s.a >= first && s.a <= last;
    const bool b = s.weight > 0 && s.b >= first && s.b <= last;
    if (!a && !b) continue;
    if (reach.first < 0) reach.first = i;
    reach.second = i;
  }
  return reach;
}

// A device redraws and presents only this rectangle, so it must hold every output pixel that
// the change reaches and no pixel beyond the picture, at its edges above all.
TEST(PictureScaler, RedrawnRectangleIsWhatTheChangeReachesAndStaysOnThePicture) {
  const struct {
    const char* name;
    SDL_Rect target;
  } kTargets[] = {
      {"scale 1", {0, 0, 640, 480}},
      {"scale 2 in bars", {60, 20, 1280, 960}},
      {"scale 3", {0, 0, 1920, 1440}},
      {"fit 1.7", {0, 0, 1100, 816}},
      {"fit 4.5 in bars", {480, 0, 2880, 2160}},
      {"shrunk below one", {0, 12, 500, 375}},
  };
  const struct {
    const char* name;
    SDL_Rect changed;
  } kChanges[] = {
      {"right edge pixel", {kScreenWidth - 1, 200, 1, 1}},
      {"right edge column", {kScreenWidth - 1, 0, 1, kScreenHeight}},
      {"bottom edge pixel", {300, kScreenHeight - 1, 1, 1}},
      {"bottom edge row", {0, kScreenHeight - 1, kScreenWidth, 1}},
      {"bottom right corner", {kScreenWidth - 1, kScreenHeight - 1, 1, 1}},
      {"block at the bottom right", {600, 450, 40, 30}},
      {"top left corner", {0, 0, 1, 1}},
      {"whole picture", {0, 0, kScreenWidth, kScreenHeight}},
      {"inside", {123, 77, 9, 5}},
  };
  for (const auto& t : kTargets) {
    PictureScaler scaler;
    scaler.SetTarget(t.target);
    for (const auto& c : kChanges) {
      SCOPED_TRACE(std::string(t.name) + ", " + c.name);
      const SDL_Rect r = scaler.OutputRect(c.changed);
      EXPECT_GE(r.x, t.target.x);
      EXPECT_GE(r.y, t.target.y);
      EXPECT_LE(r.x + r.w, t.target.x + t.target.w) << "past the picture's right edge";
      EXPECT_LE(r.y + r.h, t.target.y + t.target.h) << "past the picture's bottom edge";
      const auto [x1, x2] =
          ModelReach(kScreenWidth, t.target.w, c.changed.x, c.changed.x + c.changed.w - 1);
      const auto [y1, y2] =
          ModelReach(kScreenHeight, t.target.h, c.changed.y, c.changed.y + c.changed.h - 1);
      const SDL_Rect want{t.target.x + x1, t.target.y + y1, x2 - x1 + 1, y2 - y1 + 1};
      EXPECT_TRUE(SameRect(r, want))
          << "redrawn " << r.x << "," << r.y << " " << r.w << "x" << r.h << ", reached " << want.x
          << "," << want.y << " " << want.w << "x" << want.h;
    }
  }
}

struct RedrawCase {
  const char* name;
  int width, height;
  ScaleMode mode;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class ChangedPartRedraw : public testing::TestWithParam<RedrawCase> {};

TEST_P(ChangedPartRedraw, GivesTheSamePixelsAsAFullRedraw) {
  const RedrawCase& c = GetParam();
  const SDL_Rect target = PictureRect(c.width, c.height, c.mode);
  PictureScaler scaler;
  scaler.SetTarget(target);
  const SDL_Rect whole{0, 0, c.width, c.height};
  std::mt19937 rng(42);
  Picture before = RandomPicture(2);
  Output shown(c.width, c.height);
  shown.Draw(scaler, before, whole);
  for (int round = 0; round < 6; ++round) {
    Picture after = before;
    SDL_Rect changed{};
    changed.w = 1 + static_cast<int>(rng() % (round < 3 ? 4 : 200));
    changed.h = 1 + static_cast<int>(rng() % (round < 3 ? 4 : 100));
    // The + 1 lets the changed part touch the right edge: with a width of 200, x runs from 0 to
    // 440.
    changed.x = static_cast<int>(rng() % (kScreenWidth - changed.w + 1));
    changed.y = static_cast<int>(rng() % (kScreenHeight - changed.h + 1));
    if (round == 0) changed = {0, 0, 1, 1};
    if (round == 1) changed = {kScreenWidth - 1, kScreenHeight - 1, 1, 1};
    for (int y = changed.y; y < changed.y + changed.h; ++y) {
      for (int x = changed.x; x < changed.x + changed.w; ++x) {
        // Adding 1 to 15 modulo 16 never gives the old value back, so each pixel in the part
        // really changes.
        after[y * kScreenWidth + x] =
            static_cast<uint8_t>((after[y * kScreenWidth + x] + 1 + rng() % 15) % 16);
      }
    }
    // The rectangle has to include the neighbouring output pixels that blend with the changed
    // part. If it were too small, stale pixels would stay in shown, which is carried from round to
    // round, and differ from the full redraw.
    const SDL_Rect out = scaler.OutputRect(changed);
    shown.Draw(scaler, after, out);
    Output full(c.width, c.height);
    full.Draw(scaler, after, whole);
    int wrong = 0;
    for (size_t i = 0; i < full.pixels.size(); ++i) wrong += shown.pixels[i] != full.pixels[i];
    ASSERT_EQ(wrong, 0) << "round " << round << ", changed " << changed.x << "," << changed.y << " "
                        << changed.w << "x" << changed.h << ", redrawn " << out.x << "," << out.y
                        << " " << out.w << "x" << out.h;
    before = after;
  }
}

// GoogleTest allows only letters, digits and underscores in the names the lambda returns, and they
// must be unique. ShrunkBelowOne asks for whole multiples in 500 x 400, which can't hold one, so
// the picture is shrunk to 500 x 375.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChangedPartRedraw,
    testing::Values(RedrawCase{"Whole2InABarredWindow", 1400, 1000, ScaleMode::kWhole},
                    RedrawCase{"Fit4Point5OnA4kScreen", 3840, 2160, ScaleMode::kFit},
                    RedrawCase{"Fit1Point7", 1100, 816, ScaleMode::kFit},
                    RedrawCase{"ShrunkBelowOne", 500, 400, ScaleMode::kWhole}),
    [](const testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kotir
