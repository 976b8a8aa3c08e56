// The window: opening it within the displays' bounds, and drawing the picture's changed part
// into the window surface (or, without one, into a renderer's texture).
#include "devices/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/formats/window_icon.h"
#include "base/messages/messages.h"
#include "machine/raster/changed_rect.h"

namespace kotir {

namespace {

constexpr int kDefaultRefresh_hz = 60;
// SDL does some of its work (keeping the screen saver off, signals) only when it pumps: at the
// first wake after this long.
constexpr auto kPumpPeriod = std::chrono::seconds(1);
// Up to this many bytes of a change are sent through the display's connection rather than
// SDL's update: what a socket's buffer takes at once (Linux's default is 208 KiB), so that the
// write never waits for the server either. More (the ticker at 4K is 560 KB) stays in the
// server's shared memory.
constexpr int64_t kMostPutBytes = int64_t{160} << 10;
constexpr PixelFormat kArgb8888{16, 8, 0, 0xFF000000u};
// How long the window waits to be mapped at its start, asking the window manager again at
// each retry; a window manager answers within milliseconds, unless it is stuck or swamped.
constexpr uint32_t kMapWait_ms = 5000;
constexpr uint32_t kMapRetry_ms = 100;

std::array<uint32_t, 16> PaletteRgb(const Surface& surface) {
  std::array<uint32_t, 16> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    const Rgb& c = surface.palette()[i];
    rgb[i] = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  }
  return rgb;
}

bool EightBitChannels(const SDL_PixelFormat* format) {
  return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
         format->Bloss == 0;
}

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

bool ChangedRect(const PicturePixels& before, const uint8_t* after, SDL_Rect& changed) {
  const PixelRect rect = ChangedRect(before.data(), after);
  if (rect.w == 0 || rect.h == 0) return false;
  changed = {rect.x, rect.y, rect.w, rect.h};
  return true;
}

SDL_Point LargestDisplaySize() {
  SDL_Point largest{kScreenWidth, kScreenHeight};
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      largest = {std::max(largest.x, bounds.w), std::max(largest.y, bounds.h)};
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
      largest = {std::max(largest.x, mode.w), std::max(largest.y, mode.h)};
    }
  }
  return largest;
}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const char* title_utf8, const WindowConfig& config) {
  config_ = config;
  title_ = title_utf8;
  largest_ = LargestDisplaySize();
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
  OpeningSize size = WindowOpeningSize(config, usable.w, usable.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title_utf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                             size.height, flags);
  if (window_ == nullptr) return false;
  // SDL copies the pixels, so the surface can go at once.
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(kWindowIcon.rgba), kWindowIcon.width_px, kWindowIcon.height_px, 32,
          kWindowIcon.width_px * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // Size hints and title before the window is mapped, so that the window manager reads them
  // as it places the window.
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
  SDL_SetWindowMaximumSize(window_, largest_.x, largest_.y);
  x11_.Bind(window_);
  SetTitle(title_);
  // SDL_ShowWindow finds the window mapped then, and skips its own wait; should the window
  // manager never take the window on, SDL learns of it if it ever does.
  if (x11_.MapAndWait(kMapWait_ms, kMapRetry_ms)) SDL_ShowWindow(window_);
  const bool fit_window = config.scale_mode == ScaleMode::kFit && config.scale <= 0;
  // The largest picture that fits the desktop, in a window: the largest window.
  if (fit_window && !config.fullscreen) SDL_MaximizeWindow(window_);
  // The usable area still holds the window's frame, whose size is known only once the window
  // is shown.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!fit_window && !config.fullscreen &&
      (x11_.FrameExtents(top, left, bottom, right) ||
       SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0)) {
    const int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
    const OpeningSize framed = WindowOpeningSize(config, room_w, room_h);
    if (framed.width != size.width || framed.height != size.height) {
      SDL_SetWindowSize(window_, framed.width, framed.height);
    }
    // Centred in the work area, frame and all: a panel at one edge leaves it off centre. SDL
    // places the window's inside less the frame it knows of; until an event tells it of the
    // frame it knows none, and the window manager puts the frame's corner where asked.
    if (top + left + bottom + right > 0) {
      int known_top = 0, known_left = 0, known_bottom = 0, known_right = 0;
      if (SDL_GetWindowBordersSize(window_, &known_top, &known_left, &known_bottom, &known_right) !=
          0) {
        known_top = known_left = 0;
      }
      SDL_SetWindowPosition(window_,
                            usable.x + known_left + std::max(0, (room_w - framed.width) / 2),
                            usable.y + known_top + std::max(0, (room_h - framed.height) / 2));
    }
    size = framed;
  }
  if (size.cut_from > 0) {
    std::fprintf(
        stderr, "kotir: %s\n",
        Tr("a scale of %s does not fit the desktop's %s x %s; scale %s",
           {std::to_string(size.cut_from), std::to_string(usable.w - left - right),
            std::to_string(usable.h - top - bottom), std::to_string(size.width / kScreenWidth)})
            .c_str());
  }
  // SDL_HINT_FRAMEBUFFER_ACCELERATION is "0" (SdlWindow::SetHints): the window surface is
  // the X server's shared memory, not an OpenGL texture.
  if (config.renderer || SDL_GetWindowSurface(window_) == nullptr) {
    // A video driver without a window surface of its own (Wayland and KMSDRM in SDL 2.26).
    // No SDL_RENDERER_PRESENTVSYNC: a present must never hold up a key poll.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      Close();
      return false;
    }
  }
  UpdateFramePeriod();
  full_redraw_ = true;
  last_pump_ = Clock::now();
  // Only SDL's own X11 window surface is one the window may put on itself.
  own_put_image_ = renderer_ == nullptr && x11_.bound() &&
                   !SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_FALSE);
  return true;
}

void SdlWindow::SetHints() {
  // Set once before SDL's video starts; the user's own environment variables still win.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // A windowed game presenting a few frames a second gains nothing from bypassing the
  // compositor, and losing it makes some desktops flicker.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

void SdlWindow::Close() {
  if (scratch_ != nullptr) SDL_FreeSurface(scratch_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  x11_.Unbind();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  scratch_ = nullptr;
  texture_ = nullptr;
  texture_size_ = {0, 0};
  renderer_ = nullptr;
  window_ = nullptr;
}

const char* SdlWindow::drawn_by() const {
  SDL_RendererInfo info{};
  if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "window surface";
  return info.name;
}

void SdlWindow::UpdateFramePeriod() {
  int refresh_hz = kDefaultRefresh_hz;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh_hz = mode.refresh_rate;
  }
  frame_period_ = std::chrono::nanoseconds(1'000'000'000 / refresh_hz);
}

void SdlWindow::SetTitle(const std::string& text_utf8) {
  flush_due_ = true;
  SDL_SetWindowTitle(window_, text_utf8.c_str());
  x11_.SetTitle(text_utf8);
}

void SdlWindow::Retitle(const std::string& title_utf8) {
  title_ = title_utf8;
  if (window_ != nullptr && !title_flashing_) SetTitle(title_);
}

void SdlWindow::FlashTitle(const std::string& text_utf8, std::chrono::milliseconds duration) {
  if (window_ == nullptr) return;
  SetTitle(text_utf8);
  title_flashing_ = true;
  title_restore_at_ = Clock::now() + duration;
}

void SdlWindow::RestoreTitleIfDue() {
  if (!title_flashing_ || Clock::now() < title_restore_at_) return;
  title_flashing_ = false;
  if (window_ != nullptr) SetTitle(title_);
}

bool SdlWindow::WaitForInput(uint32_t timeout_ms) {
  Clock::time_point now = Clock::now();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || now - last_pump_ >= kPumpPeriod) {
    last_pump_ = now;
    flush_due_ = true;
    return true;
  }
  // The pump that falls due meanwhile waits for the end of this wait, not a wake of its own:
  // the device's waits last a step of the ticker at most.
  const bool input = x11_.WaitInput(timeout_ms, flush_due_);
  flush_due_ = false;
  now = Clock::now();
  if (!input && now - last_pump_ < kPumpPeriod) return false;
  last_pump_ = now;
  flush_due_ = true;
  return true;
}

bool SdlWindow::WithinLargestDisplay() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width <= largest_.x && height <= largest_.y) {
    shrink_asked_ = false;
    return true;
  }
  // Perhaps a larger display came since.
  largest_ = LargestDisplaySize();
  SDL_SetWindowMaximumSize(window_, largest_.x, largest_.y);
  if (width <= largest_.x && height <= largest_.y) return true;
  // A window this large (made so by a tool or a window manager that ignores the size hints)
  // would need a window surface as large; it gets none until it is back within bounds.
  if (!shrink_asked_) {
    shrink_asked_ = true;
    SDL_SetWindowSize(window_, std::min(width, largest_.x), std::min(height, largest_.y));
  }
  return false;
}

void SdlWindow::Present(const Surface* surface) {
  if (window_ == nullptr) return;
  flush_due_ = true;
  if (!WithinLargestDisplay()) {
    full_redraw_ = true;
    return;
  }
  SDL_Rect changed{0, 0, kScreenWidth, kScreenHeight};
  const SDL_Rect* update = &changed;
  if (surface == nullptr) {
    if (!showing_picture_ && !full_redraw_) return;
    update = nullptr;
  } else if (!full_redraw_ && showing_picture_ && surface->palette() == shown_palette_) {
    // Only the rows drawn since the picture shown: comparing all of them was a tenth of what
    // the window cost waiting at the trading screen.
    const PixelRect rect = ChangedRectSince(shown_pixels_.data(), *surface, shown_version_);
    if (rect.w == 0 || rect.h == 0) return;
    changed = {rect.x, rect.y, rect.w, rect.h};
  } else {
    update = nullptr;
  }
  if (renderer_ != nullptr) {
    PresentWithRenderer(surface, update);
  } else {
    PresentOnWindowSurface(surface, update);
  }
  showing_picture_ = surface != nullptr;
  full_redraw_ = false;
  if (surface != nullptr) {
    // Outside the changed rows the two pictures are the same already.
    const int first_row = update != nullptr ? changed.y : 0;
    const int rows = update != nullptr ? changed.h : kScreenHeight;
    const size_t at = static_cast<size_t>(first_row) * kScreenWidth;
    std::memcpy(shown_pixels_.data() + at, surface->pixels() + at,
                static_cast<size_t>(rows) * kScreenWidth);
    shown_palette_ = surface->palette();
    shown_version_ = surface->version();
  }
}

void SdlWindow::DrawArea(const Surface* surface, const SDL_Rect& area, const PixelFormat& format,
                         void* pixels, int pitch) {
  if (surface == nullptr || !Inside(area, scaler_.target())) {
    for (int y = 0; y < area.h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                              static_cast<ptrdiff_t>(y) * pitch);
      std::fill(row, row + area.w, format.opaque);
    }
  }
  if (surface != nullptr) {
    scaler_.Draw(surface->pixels(), PaletteRgb(*surface), area, format, pixels, pitch);
  }
}

void SdlWindow::PresentOnWindowSurface(const Surface* surface, const SDL_Rect* changed) {
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (screen == nullptr) return;
  scaler_.SetTarget(PictureRect(screen->w, screen->h, config_.scale_mode));
  const SDL_Rect area =
      changed != nullptr ? scaler_.OutputRect(*changed) : SDL_Rect{0, 0, screen->w, screen->h};
  if (area.w <= 0 || area.h <= 0) return;
  if (EightBitChannels(screen->format)) {
    const PixelFormat format{screen->format->Rshift, screen->format->Gshift, screen->format->Bshift,
                             screen->format->Amask};
    // The window's own picture in memory it shares with the server: any change, the 4K
    // ticker's 560 KB too, is put without a copy through the connection or a wait for the
    // server (SDL's window surface is such memory, but SDL's update waits).
    int shared_pitch = 0;
    bool fresh = false;
    if (void* shared = own_put_image_ ? x11_.SharedPixels(screen->w, screen->h, shared_pitch, fresh)
                                      : nullptr) {
      const SDL_Rect whole{0, 0, screen->w, screen->h};
      const SDL_Rect& put = fresh ? whole : area;
      auto* at = static_cast<uint8_t*>(shared) + static_cast<ptrdiff_t>(put.y) * shared_pitch +
                 static_cast<ptrdiff_t>(put.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
      DrawArea(surface, put, format, at, shared_pitch);
      // Its flush sent whatever Xlib held; another before the wait would only read the
      // connection once more.
      if (x11_.PutShared(put)) {
        flush_due_ = false;
        return;
      }
    }
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    auto* at = static_cast<uint8_t*>(screen->pixels) +
               static_cast<ptrdiff_t>(area.y) * screen->pitch +
               static_cast<ptrdiff_t>(area.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
    DrawArea(surface, area, format, at, screen->pitch);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  } else {
    // Other pixel formats (a 16-bit display) go through 32-bit pixels and SDL's conversion.
    if (scratch_ == nullptr || scratch_->w < area.w || scratch_->h < area.h) {
      if (scratch_ != nullptr) SDL_FreeSurface(scratch_);
      scratch_ = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (scratch_ == nullptr) return;
    }
    DrawArea(surface, area, kArgb8888, scratch_->pixels, scratch_->pitch);
    SDL_Rect from{0, 0, area.w, area.h};
    SDL_Rect to = area;
    SDL_BlitSurface(scratch_, &from, screen, &to);
  }
  // A small change (the ticker's, a key's answer) goes through the display's connection; a
  // whole picture through SDL's update, the server's shared memory, which copies nothing.
  const auto bytes = static_cast<int64_t>(area.w) * area.h * screen->format->BytesPerPixel;
  if (changed != nullptr && own_put_image_ && bytes <= kMostPutBytes &&
      screen->format->BytesPerPixel == sizeof(uint32_t) &&
      x11_.PutImage(screen->pixels, screen->w, screen->h, screen->pitch, area)) {
    flush_due_ = true;
    return;
  }
  if (changed != nullptr) {
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  } else {
    SDL_UpdateWindowSurface(window_);
  }
}

void SdlWindow::PresentWithRenderer(const Surface* surface, const SDL_Rect* changed) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  if (texture_ == nullptr || texture_size_.x != width || texture_size_.y != height) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    texture_size_ = {width, height};
    changed = nullptr;
    if (texture_ == nullptr) return;
  }
  // The texture keeps its pixels, already scaled: only the changed part is drawn and uploaded.
  // The frame itself is copied whole, since a renderer's back buffer is undefined after a
  // present.
  scaler_.SetTarget(PictureRect(width, height, config_.scale_mode));
  const SDL_Rect area =
      changed != nullptr ? scaler_.OutputRect(*changed) : SDL_Rect{0, 0, width, height};
  void* pixels = nullptr;
  int pitch = 0;
  if (area.w > 0 && area.h > 0 && SDL_LockTexture(texture_, &area, &pixels, &pitch) == 0) {
    DrawArea(surface, area, kArgb8888, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const Uint32 flags = SDL_GetWindowFlags(window_);
  const bool full = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!full) maximized_before_fullscreen_ = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // SDL 2.26 gives the window back at its last normal size, not maximised as it was.
  if (full && maximized_before_fullscreen_) SDL_MaximizeWindow(window_);
  flush_due_ = true;
  shrink_asked_ = false;
  full_redraw_ = true;
}

}  // namespace kotir
