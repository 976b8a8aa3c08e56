// The game's window: the 640 x 480 picture scaled by a whole factor, nearest-neighbour, with
// black bars when the window's shape differs. Only what changed since the last present is
// converted and, where the display is drawn by the CPU, drawn.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/surface.h"

namespace kotir {

// The largest whole scale of 640 x 480 that fits in width x height; at least 1.
int WholeScale(int width, int height);
// Where the picture goes in an output of width x height: centred, a whole scale when one
// fits, else shrunk to fit with its shape kept.
SDL_Rect PictureRect(int width, int height);

// The rectangle of pixels where two pictures of colour numbers differ; false when none do.
bool ChangedRect(const uint8_t* before, const uint8_t* after, SDL_Rect& changed);

class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // False, with SDL's error set, when no window can be made.
  bool Open(const char* title_utf8);
  void Close();
  bool is_open() const { return window_ != nullptr; }

  // Shows the picture, or black for a null surface (text mode). Never waits for vsync.
  void Present(const Surface* surface);
  // The window's contents are lost (exposed, resized): the next present draws everything.
  void Invalidate() { full_redraw_ = true; }
  void ToggleFullscreen();
  // The display's refresh period, 60 Hz when it does not say; read again after a move.
  void UpdateFramePeriod();
  std::chrono::nanoseconds frame_period() const { return frame_period_; }
  // "software" when the CPU draws the window, else the SDL renderer's name.
  const char* drawn_by() const;

  // DESKTOP-HOOK: the SDL window itself, for the device's title flash and scale modes until
  // this class offers them.
  SDL_Window* sdl_window() const { return window_; }

 private:
  // Converts `area` of the picture through its palette into 32-bit pixels.
  void Convert(const Surface& surface, const SDL_Rect& area, void* pixels, int pitch) const;
  void PresentWithRenderer(const Surface* surface, const SDL_Rect* changed);
  void PresentOnWindowSurface(const Surface* surface, const SDL_Rect* changed);

  SDL_Window* window_ = nullptr;
  // Either a renderer with its streaming texture, or (when OpenGL would run on the CPU) the
  // window's own surface with a 640 x 480 picture blitted onto it.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* picture_ = nullptr;
  std::chrono::nanoseconds frame_period_{1'000'000'000 / 60};

  // What the window shows now.
  bool full_redraw_ = true;
  bool showing_picture_ = false;
  std::array<uint8_t, kScreenWidth * kScreenHeight> shown_pixels_{};
  std::array<Rgb, 16> shown_palette_{};
};

}  // namespace kotir
