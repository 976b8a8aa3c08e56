// The game's window: the 640 x 480 picture scaled (whole multiples, or as large as fits) with
// black bars where the window's shape differs. Drawn by the CPU into SDL's window surface, so
// that no OpenGL stack is ever loaded for a picture that changes a few times a second; only
// what changed since the last present is scaled and sent. A renderer's streaming texture
// stands in only where the video driver has no window surface.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "devices/sdl/picture_scaler.h"
#include "devices/sdl/window_config.h"
#include "devices/sdl/x11_window.h"
#include "machine/seam/surface.h"

namespace kotir {

using PicturePixels = std::array<uint8_t, size_t{kScreenWidth} * kScreenHeight>;

// The rectangle of pixels where two pictures of colour numbers differ; false when none do.
bool ChangedRect(const PicturePixels& before, const uint8_t* after, SDL_Rect& changed);

// The largest window that makes sense: the largest display's size (never below 640 x 480).
SDL_Point LargestDisplaySize();

class SdlWindow {
 public:
  static constexpr std::chrono::milliseconds kFlashTitleTime{2000};

  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The hints the window relies on; set before SDL's video starts and before any other thread
  // may read hints.
  static void SetHints();

  // False, with SDL's error set, when no window can be made.
  bool Open(const char* title_utf8, const WindowConfig& config = {});
  void Close();
  bool is_open() const { return window_ != nullptr; }
  SDL_Window* sdl_window() const { return window_; }  // for tests and SDL's own queries

  // Shows the picture, or black for a null surface (text mode). Never waits for vsync.
  void Present(const Surface* surface);
  // The window's contents are lost (exposed, resized): the next present draws everything.
  void Invalidate() { full_redraw_ = true; }
  void ToggleFullscreen();
  // The display's refresh period, 60 Hz when it does not say; read again after a move.
  void UpdateFramePeriod();
  std::chrono::nanoseconds frame_period() const { return frame_period_; }
  // "window surface" when the CPU draws the window, else the SDL renderer's name.
  const char* drawn_by() const;

  // The title from now on; shown at once unless a flashed text is showing.
  void Retitle(const std::string& title_utf8);
  // Shows `text` as the window's title for a while, then the title again.
  void FlashTitle(const std::string& text_utf8,
                  std::chrono::milliseconds duration = kFlashTitleTime);
  // Puts the title back once a flash is over; cheap enough to call at every wake-up.
  void RestoreTitleIfDue();

  // Whether WaitForInput may stand in for SDL's own wait.
  bool waits_for_input() const { return x11_.bound(); }
  // Sleeps until SDL has events to pump or timeout_ms pass; false when the time ran out with
  // nothing to pump (nor a pump of SDL's own due by then).
  bool WaitForInput(uint32_t timeout_ms);

 private:
  using Clock = std::chrono::steady_clock;

  void SetTitle(const std::string& text_utf8);
  // False while the window is larger than any display, after asking to shrink it back.
  bool WithinLargestDisplay();
  // Draws `area` of the output (pixels): black, with the picture's part within it.
  void DrawArea(const Surface* surface, const SDL_Rect& area, const PixelFormat& format,
                void* pixels, int pitch);
  void PresentOnWindowSurface(const Surface* surface, const SDL_Rect* changed);
  void PresentWithRenderer(const Surface* surface, const SDL_Rect* changed);

  SDL_Window* window_ = nullptr;
  X11Window x11_;
  bool own_put_image_ = false;  // changes go through x11_ rather than SDL's update
  WindowConfig config_;
  std::string title_;
  bool title_flashing_ = false;
  Clock::time_point title_restore_at_{};
  Clock::time_point last_pump_{};
  // Whether X requests may wait in Xlib's buffer: after a pump or anything drawn or asked.
  bool flush_due_ = true;
  SDL_Point largest_{kScreenWidth, kScreenHeight};
  bool shrink_asked_ = false;
  bool maximized_before_fullscreen_ = false;

  // Only where there is no window surface: a renderer with an output-sized texture.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Point texture_size_{0, 0};
  std::chrono::nanoseconds frame_period_{1'000'000'000 / 60};

  PictureScaler scaler_;
  SDL_Surface* scratch_ = nullptr;  // for window surfaces of other than 8 bits a channel

  // What the window shows now.
  bool full_redraw_ = true;
  bool showing_picture_ = false;
  PicturePixels shown_pixels_{};
  uint64_t shown_version_ = 0;  // the surface's, when shown_pixels_ was last brought up to it
  std::array<Rgb, 16> shown_palette_{};
};

}  // namespace kotir
