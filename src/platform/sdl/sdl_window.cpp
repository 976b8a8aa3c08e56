// The window, and the two ways of drawing it: an SDL renderer with a streaming texture on a
// GPU, or SDL's window surface where OpenGL would only be emulated by the CPU.
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstring>

#include "platform/window_icon.h"

namespace kotir {

namespace {

constexpr int kDefaultRefresh_hz = 60;

// Whether an OpenGL renderer runs on one of Mesa's CPU rasterisers.
bool RasterisesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, cpu) != nullptr) return true;
  }
  return false;
}

}  // namespace

int WholeScale(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

SDL_Rect PictureRect(int width, int height) {
  int w = kScreenWidth, h = kScreenHeight;
  if (width >= kScreenWidth && height >= kScreenHeight) {
    const int scale = WholeScale(width, height);
    w *= scale;
    h *= scale;
  } else if (width * kScreenHeight < height * kScreenWidth) {
    w = width;
    h = width * kScreenHeight / kScreenWidth;
  } else {
    h = height;
    w = height * kScreenWidth / kScreenHeight;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool ChangedRect(const uint8_t* before, const uint8_t* after, SDL_Rect& changed) {
  int y1 = -1, y2 = -1;
  int x1 = kScreenWidth, x2 = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* a = before + y * kScreenWidth;
    const uint8_t* b = after + y * kScreenWidth;
    if (std::memcmp(a, b, kScreenWidth) == 0) continue;
    if (y1 < 0) y1 = y;
    y2 = y;
    int left = 0, right = kScreenWidth - 1;
    while (a[left] == b[left]) ++left;
    while (a[right] == b[right]) --right;
    x1 = std::min(x1, left);
    x2 = std::max(x2, right);
  }
  if (y1 < 0) return false;
  changed = {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
  return true;
}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(const char* title_utf8) {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
  int scale = WholeScale(usable.w, usable.h);
  window_ = SDL_CreateWindow(title_utf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kScreenWidth * scale, kScreenHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (window_ == nullptr) return false;
  // SDL copies the pixels, so the surface can go at once.
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint8_t*>(kWindowIcon.rgba), kWindowIcon.width_px, kWindowIcon.height_px, 32,
          kWindowIcon.width_px * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // The usable area still holds the window's frame, whose size is known only once the window
  // is shown.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (scale > 1 && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    const int fitting = WholeScale(usable.w - left - right, usable.h - top - bottom);
    if (fitting < scale) {
      scale = fitting;
      SDL_SetWindowSize(window_, kScreenWidth * scale, kScreenHeight * scale);
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  // No SDL_RENDERER_PRESENTVSYNC: a present must never hold up a key poll.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr && RasterisesInSoftware(renderer_)) {
    // OpenGL drawn by the CPU (a virtual display, a machine without a GPU driver) redraws the
    // whole window at ten times the cost; the window surface redraws only what changed.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (texture_ == nullptr) {
      Close();
      return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  } else {
    // Straight into the window, not through yet another OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    picture_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (picture_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
      Close();
      return false;
    }
  }
  UpdateFramePeriod();
  full_redraw_ = true;
  return true;
}

void SdlWindow::Close() {
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  picture_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

const char* SdlWindow::drawn_by() const {
  SDL_RendererInfo info{};
  if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) return "software";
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

void SdlWindow::Convert(const Surface& surface, const SDL_Rect& area, void* pixels,
                        int pitch) const {
  // SDL has no paletted textures: the colour numbers go through the palette here.
  std::array<uint32_t, 16> argb;
  for (size_t i = 0; i < argb.size(); ++i) {
    const Rgb& c = surface.palette()[i];
    argb[i] = 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  }
  for (int y = 0; y < area.h; ++y) {
    const uint8_t* from = surface.pixels() + (area.y + y) * kScreenWidth + area.x;
    auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < area.w; ++x) to[x] = argb[from[x] & 15];
  }
}

void SdlWindow::Present(const Surface* surface) {
  if (window_ == nullptr) return;
  const SDL_Rect whole{0, 0, kScreenWidth, kScreenHeight};
  SDL_Rect changed = whole;
  const SDL_Rect* update = &changed;
  if (surface == nullptr) {
    if (!showing_picture_ && !full_redraw_) return;
    update = nullptr;
  } else if (!full_redraw_ && showing_picture_ && surface->palette() == shown_palette_) {
    if (!ChangedRect(shown_pixels_.data(), surface->pixels(), changed)) return;
  } else {
    full_redraw_ = true;
  }
  if (renderer_ != nullptr) {
    PresentWithRenderer(surface, update);
  } else {
    PresentOnWindowSurface(surface, update);
  }
  showing_picture_ = surface != nullptr;
  full_redraw_ = false;
  if (surface != nullptr) {
    std::memcpy(shown_pixels_.data(), surface->pixels(), shown_pixels_.size());
    shown_palette_ = surface->palette();
  }
}

void SdlWindow::PresentWithRenderer(const Surface* surface, const SDL_Rect* changed) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (surface != nullptr) {
    // The texture keeps its pixels; only the changed part is uploaded. The frame itself is
    // drawn whole, since a renderer's back buffer is undefined after a present.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, changed, &pixels, &pitch) == 0) {
      Convert(*surface, *changed, pixels, pitch);
      SDL_UnlockTexture(texture_);
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = PictureRect(width, height);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void SdlWindow::PresentOnWindowSurface(const Surface* surface, const SDL_Rect* changed) {
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (screen == nullptr) return;
  const SDL_Rect target = PictureRect(screen->w, screen->h);
  const int scale = target.w / kScreenWidth;
  // Below 640 x 480 the scale is not whole and a part would not meet its neighbours exactly.
  if (surface == nullptr || full_redraw_ || scale * kScreenWidth != target.w) {
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    if (surface != nullptr) {
      const SDL_Rect whole{0, 0, kScreenWidth, kScreenHeight};
      Convert(*surface, whole, picture_->pixels, picture_->pitch);
      SDL_Rect to = target;
      SDL_BlitScaled(picture_, nullptr, screen, &to);
    }
    SDL_UpdateWindowSurface(window_);
    return;
  }
  auto* at = static_cast<uint8_t*>(picture_->pixels) + changed->y * picture_->pitch +
             changed->x * static_cast<int>(sizeof(uint32_t));
  Convert(*surface, *changed, at, picture_->pitch);
  SDL_Rect from = *changed;
  SDL_Rect to{target.x + changed->x * scale, target.y + changed->y * scale, changed->w * scale,
              changed->h * scale};
  SDL_BlitScaled(picture_, &from, screen, &to);
  SDL_UpdateWindowSurfaceRects(window_, &to, 1);
}

void SdlWindow::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                    SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  full_redraw_ = true;
}

}  // namespace kotir
