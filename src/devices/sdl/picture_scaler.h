// The 640 x 480 picture of colour numbers scaled into 32-bit pixels of an output of any size:
// whole multiples by repeating pixels, other sizes as if prescaled by the largest whole
// multiple and smoothed only where two prescaled pixels meet, so that edges stay sharp. Only a
// changed part of the picture is drawn again, and only the output pixels that it reaches.
#pragma once

#include <SDL_rect.h>

#include <array>
#include <cstdint>
#include <vector>

#include "devices/sdl/window_config.h"

namespace kotir {

// The largest whole scale of 640 x 480 that fits in width x height; at least 1.
int WholeScale(int width, int height);
// Where the picture goes in an output of width x height, centred: in whole mode a whole scale
// when one fits, else shrunk to fit with its shape kept; in fit mode as large as fits; in
// fill mode the one of the two that ScaleMode::kFill says.
SDL_Rect PictureRect(int width, int height, ScaleMode mode);

// The window's size when it opens.
struct OpeningSize {
  int width = 0, height = 0;
  int cut_from = 0;  // a whole scale asked for and cut down to fit, else 0
};

// The opening size for `config` in a room of room_width x room_height (the desktop's work
// area less the window's frame): the picture's own size in it, never below 640 x 480.
OpeningSize WindowOpeningSize(const WindowConfig& config, int room_width, int room_height);

// An output pixel format of 8 bits a channel in 32 bits.
struct PixelFormat {
  int r_shift = 16, g_shift = 8, b_shift = 0;
  uint32_t opaque = 0xFF000000u;  // the alpha bits, if any, all set
};

class PictureScaler {
 public:
  // The picture fills `target` (in output pixels); the tables are made again only when the
  // target changes.
  void SetTarget(const SDL_Rect& target);
  const SDL_Rect& target() const { return target_; }

  // The output pixels that `changed` (in picture pixels) reaches.
  SDL_Rect OutputRect(const SDL_Rect& changed) const;

  // Draws the part of the target within `out` (output pixels) from `picture` (640 x 480
  // colour numbers) through `palette` (0x00RRGGBB); `pixels` is the output pixel at out's top
  // left, so that a buffer of just `out` will do.
  void Draw(const uint8_t* picture, const std::array<uint32_t, 16>& palette, const SDL_Rect& out,
            const PixelFormat& format, void* pixels, int pitch);

 private:
  // One output column's or row's source: pixel `a`, blended towards `b` by weight/256.
  struct Tap {
    uint16_t a = 0, b = 0;
    uint16_t weight = 0;  // 0 when the output pixel lies within one source pixel
  };
  static std::vector<Tap> MakeTaps(int source, int output);
  // One output row, from one source row, between output columns x1 and x2.
  void DrawRow(const uint8_t* source_row, int x1, int x2, uint32_t* rgb) const;

  SDL_Rect target_{0, 0, 0, 0};
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> row_a_, row_b_;  // scratch rows in 0x00RRGGBB
  std::array<uint32_t, 16> palette_{};
};

}  // namespace kotir
