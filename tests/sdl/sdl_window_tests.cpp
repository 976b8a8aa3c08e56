// The window: its change detection, and, on SDL's offscreen video driver (no display
// needed), its size limits, what it presents on its window surface or through a renderer,
// and its flashed title.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devices/sdl/sdl_window.h"

namespace kotir {
namespace {

// Most of the checks compare what SdlWindow shows with a picture drawn separately. A test fills a
// Surface, calls Present, reads the output back with Shown or RenderedPixels, and lets Differences
// count the pixels that are not as in Expected, which draws the whole surface anew. The fixture
// starts SDL's video before a window is opened and closes the window before stopping it. The first
// test needs no window: it checks ChangedRect against bounds gathered while pixels are altered.
TEST(ChangedRect, BoundsEveryChangedPixelAndNothingMore) {
  PicturePixels before{}, after{};
  SDL_Rect changed{};
  EXPECT_FALSE(ChangedRect(before, after.data(), changed));

  // The fixed seed gives the same pixels in each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    after = before;
    // The box starts inside out, from (640, 480) to (-1, -1), so the first pixel sets all four
    // bounds.
    int x1 = kScreenWidth, y1 = kScreenHeight, x2 = -1, y2 = -1;
    const int count = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < count; ++i) {
      const int x = static_cast<int>(rng() % kScreenWidth);
      const int y = static_cast<int>(rng() % kScreenHeight);
      // The value mixed in is 1 to 15 and not 0, so a first hit on a pixel turns its 0 into
      // another colour that still fits in four bits.
      after[y * kScreenWidth + x] ^= 1 + rng() % 15;
      x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
    ASSERT_TRUE(ChangedRect(before, after.data(), changed));
    EXPECT_EQ(changed.x, x1);
    EXPECT_EQ(changed.y, y1);
    // The bounds include both ends, so one changed pixel is a box 1 wide and 1 high, not 0.
    EXPECT_EQ(changed.w, x2 - x1 + 1);
    EXPECT_EQ(changed.h, y2 - y1 + 1);
  }
}

// SDL's offscreen driver: windows with window surfaces, on one 1024 x 768 display.
class OffscreenWindow : public testing::Test {
 protected:
  // The driver's name and the hints have to be set before the video subsystem starts, since SDL
  // picks its driver at that moment.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlWindow::SetHints();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  // SDL destroys the windows that are left when its video stops, and window_ outlives TearDown.
  // Closing it first keeps it from holding a dead SDL window.
  void TearDown() override {
    window_.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The window surface's pixels as 0x00RRGGBB.
  std::vector<uint32_t> Shown() const {
    SDL_Surface* screen = SDL_GetWindowSurface(window_.sdl_window());
    std::vector<uint32_t> rgb;
    // An empty result differs in size from the expected picture, so Differences gives -1 and the
    // test fails.
    if (screen == nullptr) return rgb;
    for (int y = 0; y < screen->h; ++y) {
      // The pitch counts bytes and may exceed the width times 4, so the row is found by byte
      // address before the cast. Reading uint32_t needs a surface with four bytes a pixel.
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(screen->pixels) + static_cast<ptrdiff_t>(y) * screen->pitch);
      for (int x = 0; x < screen->w; ++x) {
        uint8_t r = 0, g = 0, b = 0;
        // SDL_GetRGB undoes the surface's own channel order, so the result can be compared
        // whatever format the driver chose.
        SDL_GetRGB(row[x], screen->format, &r, &g, &b);
        rgb.push_back(uint32_t{r} << 16 | uint32_t{g} << 8 | b);
      }
    }
    return rgb;
  }

  SdlWindow window_;
};

constexpr char kTitle[] = "КОТИРОВАЛЬЩИК";

TEST_F(OffscreenWindow, OpensWithinTheLargestDisplayAndNoSmallerThanThePicture) {
  // Five times the picture would be 3200 x 2400, and even twice, 1280 x 960, exceeds the display,
  // so a scale of 1 is left.
  ASSERT_TRUE(window_.Open(kTitle, WindowConfig{false, ScaleMode::kWhole, 5})) << SDL_GetError();
  SDL_Window* sdl = window_.sdl_window();
  const SDL_Point largest = LargestDisplaySize();
  EXPECT_EQ(largest.x, 1024);
  EXPECT_EQ(largest.y, 768);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 640) << "a scale of 5 is cut down to what fits 1024 x 768";
  EXPECT_EQ(h, 480);
  SDL_GetWindowMinimumSize(sdl, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  SDL_GetWindowMaximumSize(sdl, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  // SDL holds a size set by the program to the window's limits, so this shows that the maximum is
  // in force and not just recorded.
  SDL_SetWindowSize(sdl, 5000, 5000);
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), kTitle);
  EXPECT_STREQ(window_.drawn_by(), "window surface");
}

TEST_F(OffscreenWindow, AFlashedTitleComesBackAfterItsTime) {
  ASSERT_TRUE(window_.Open(kTitle)) << SDL_GetError();
  SDL_Window* sdl = window_.sdl_window();
  window_.FlashTitle("kotir-20240305-070809.png", std::chrono::milliseconds(40));
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "kotir-20240305-070809.png");
  // This call normally comes well before the 40 ms are up and must leave the flashed title. The
  // sleep of 60 ms then makes the second call late enough to bring the old one back.
  window_.RestoreTitleIfDue();
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "kotir-20240305-070809.png");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  window_.RestoreTitleIfDue();
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), kTitle);
}

struct ModeCase {
  const char* name;
  ScaleMode mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is used instead of TestWithParam because the fixture is already a
// testing::Test, and a second one would make the base ambiguous.
class OffscreenFullscreen : public OffscreenWindow, public testing::WithParamInterface<ModeCase> {};

// What an output of width x height should show of `surface`: bars black.
std::vector<uint32_t> Expected(const Surface& surface, ScaleMode mode, int width = 1024,
                               int height = 768) {
  std::array<uint32_t, 16> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    const Rgb& c = surface.palette()[i];
    palette[i] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  }
  // Pixels that Draw does not touch keep this 0, which is black.
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height, 0);
  PictureScaler scaler;
  scaler.SetTarget(PictureRect(width, height, mode));
  // The rectangle covers the whole output, so this is a full draw without any history, and a
  // partial update by the window has to end in the same picture. The row length is in bytes, 4096
  // for a width of 1024.
  scaler.Draw(surface.pixels(), palette, {0, 0, width, height}, PixelFormat{16, 8, 0, 0},
              rgb.data(), width * 4);
  return rgb;
}

// Returns -1 for unequal sizes, so a failed read cannot pass for a match, which is 0.
int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

TEST_P(OffscreenFullscreen, ShowsThePictureScaledAndEachChangeOfIt) {
  ASSERT_TRUE(window_.Open(kTitle, WindowConfig{true, GetParam().mode, 0})) << SDL_GetError();
  Surface surface;
  std::mt19937 rng(5);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) surface.set_pixel(x, y, rng() % 16);
  }
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, GetParam().mode)), 0);

  // A few pixels, then a palette entry, then text mode and back.
  for (int i = 0; i < 20; ++i)
    surface.set_pixel(300 + i, 200, (surface.pixel(300 + i, 200) + 1) % 16);
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, GetParam().mode)), 0) << "after a change";
  // No pixel value changes here, only what colour 3 looks like, so a comparison of pixels alone
  // would miss it.
  surface.set_palette_entry(3, Rgb{1, 2, 3});
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, GetParam().mode)), 0) << "after a palette";
  window_.Present(nullptr);
  EXPECT_EQ(Differences(Shown(), std::vector<uint32_t>(size_t{1024} * 768, 0)), 0)
      << "in text mode";
  // The surface is the same as before text mode, yet the screen is now black, so the window must
  // draw all of it and not rely on finding no change.
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, GetParam().mode)), 0) << "back from text";

  // Into a window and back (SDL's offscreen driver keeps the fullscreen size in the window).
  window_.ToggleFullscreen();
  // SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit, so the test for fullscreen below compares
  // with the full mask instead of with nonzero.
  EXPECT_EQ(SDL_GetWindowFlags(window_.sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  window_.ToggleFullscreen();
  EXPECT_EQ(SDL_GetWindowFlags(window_.sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            uint32_t{SDL_WINDOW_FULLSCREEN_DESKTOP});
  // One pixel is changed, but the whole output is compared, so this also fails if the rest was not
  // redrawn after the two switches.
  surface.set_pixel(0, 0, (surface.pixel(0, 0) + 1) % 16);
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, GetParam().mode)), 0) << "fullscreen again";
}

// What the window's renderer drew, as 0x00RRGGBB.
std::vector<uint32_t> RenderedPixels(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_GetRenderer(window);
  int width = 0, height = 0;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) !=
      0) {
    return {};
  }
  // Clears the alpha byte, so 0xFF010203 becomes 0x010203 and compares with Expected.
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

// Drivers without a window surface (Wayland, KMSDRM) get the picture through a renderer's
// texture; SDL's software renderer on the offscreen driver stands in for theirs here.
TEST_F(OffscreenWindow, ARendererShowsThePictureAndEachChangeAndIsGoneWhenClosed) {
  // The hint matters while Open creates the renderer. It is reset before the ASSERT, which returns
  // on failure and would otherwise leave the hint set for later tests.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  const bool opened = window_.Open(kTitle, WindowConfig{true, ScaleMode::kFit, 0, true});
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  ASSERT_TRUE(opened) << SDL_GetError();
  EXPECT_STREQ(window_.drawn_by(), "software");
  Surface surface;
  std::mt19937 rng(9);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) surface.set_pixel(x, y, rng() % 16);
  }
  SDL_Window* sdl = window_.sdl_window();
  window_.Present(&surface);
  EXPECT_EQ(Differences(RenderedPixels(sdl), Expected(surface, ScaleMode::kFit)), 0);
  // The texture keeps the rest while only a changed part is drawn into it.
  for (int i = 0; i < 30; ++i)
    surface.set_pixel(100, 50 + i, (surface.pixel(100, 50 + i) + 1) % 16);
  window_.Present(&surface);
  EXPECT_EQ(Differences(RenderedPixels(sdl), Expected(surface, ScaleMode::kFit)), 0)
      << "after a change";
  window_.Present(nullptr);
  EXPECT_EQ(Differences(RenderedPixels(sdl), std::vector<uint32_t>(size_t{1024} * 768, 0)), 0)
      << "in text mode";
  window_.Present(&surface);
  EXPECT_EQ(Differences(RenderedPixels(sdl), Expected(surface, ScaleMode::kFit)), 0)
      << "back from text";

  // Opened again where the window surface serves, nothing of the old renderer is left in use.
  window_.Close();
  // Without the last true of the first configuration the window surface is used again. The pointer
  // sdl belongs to the closed window and must not be used from here on.
  ASSERT_TRUE(window_.Open(kTitle, WindowConfig{true, ScaleMode::kFit, 0})) << SDL_GetError();
  EXPECT_STREQ(window_.drawn_by(), "window surface");
  window_.Present(&surface);
  EXPECT_EQ(Differences(Shown(), Expected(surface, ScaleMode::kFit)), 0) << "opened again";
}

// 1024 x 768 is 1.6 times 640 x 480 both ways, so no whole scale above 1 fits, while a
// proportional fit leaves no bars.
INSTANTIATE_TEST_SUITE_P(Modes, OffscreenFullscreen,
                         testing::Values(ModeCase{"Whole", ScaleMode::kWhole},
                                         ModeCase{"Fit", ScaleMode::kFit},
                                         ModeCase{"Fill", ScaleMode::kFill}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kotir
