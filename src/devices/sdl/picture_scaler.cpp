// The picture's scaling: a tap table per axis, made once per output size, then row by row
// through the palette, repeating an output row wherever the next one reads the same sources.
#include "devices/sdl/picture_scaler.h"

#include <algorithm>
#include <cstring>

#include "machine/seam/surface.h"

namespace kotir {

namespace {

// Works out where the picture lies in an output and draws it there. The placement functions only
// compute sizes; SetTarget takes a placement and builds the column and row tables that OutputRect
// and Draw read, so it has to come before both. OutputRect turns a changed picture area into
// output pixels, and Draw clips an area to the target before filling it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// a towards b by weight/256, each channel of 0x00RRGGBB.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  // Red and blue share one multiplication: the weights add up to 256, so a channel's sum is at
  // most 255 * 256 = 0xFF00, blue never carries into red, and red still fits in 32 bits.
  const uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return rb | g;
}

}  // namespace

int WholeScale(int width, int height) {
  return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

SDL_Rect PictureRect(int width, int height, ScaleMode mode) {
  if (mode == ScaleMode::kFill) {
    const SDL_Rect whole = PictureRect(width, height, ScaleMode::kWhole);
    const SDL_Rect fit = PictureRect(width, height, ScaleMode::kFit);
    // Whole pixels win unless they lose more than a quarter of the height: in 1920 x 1080 that is
    // 960 against 1080, and 3840 >= 3240 keeps them; in 1024 x 768 it is 480 against 768, and 1920
    // < 2304 takes the fit.
    return 4 * whole.h >= 3 * fit.h ? whole : fit;
  }
  int w = kScreenWidth, h = kScreenHeight;
  if (mode == ScaleMode::kWhole && width >= kScreenWidth && height >= kScreenHeight) {
    const int scale = WholeScale(width, height);
    w *= scale;
    h *= scale;
  } else if (width * kScreenHeight < height * kScreenWidth) {
    w = width;
    // Half the divisor is added to round to nearest: a width of 1001 in a tall output gives
    // (480480 + 320) / 640 = 751.
    h = (width * kScreenHeight + kScreenWidth / 2) / kScreenWidth;
  } else {
    h = height;
    w = (height * kScreenWidth + kScreenHeight / 2) / kScreenHeight;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

OpeningSize WindowOpeningSize(const WindowConfig& config, int room_width, int room_height) {
  room_width = std::max(room_width, kScreenWidth);
  room_height = std::max(room_height, kScreenHeight);
  if (config.scale > 0) {
    const int fitting = WholeScale(room_width, room_height);
    const int scale = std::min(config.scale, fitting);
    return {kScreenWidth * scale, kScreenHeight * scale, config.scale > fitting ? config.scale : 0};
  }
  const SDL_Rect picture = PictureRect(room_width, room_height, config.scale_mode);
  return {picture.w, picture.h, 0};
}

std::vector<PictureScaler::Tap> PictureScaler::MakeTaps(int source, int output) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(output, 0)));
  if (output <= 0) return taps;
  const int whole = std::max(1, output / source);
  const int64_t prescaled = int64_t{source} * whole;
  for (int x = 0; x < output; ++x) {
    Tap& tap = taps[static_cast<size_t>(x)];
    if (output % source == 0) {
      tap.a = tap.b = static_cast<uint16_t>(x / whole);
      continue;
    }
    // The output pixel's centre on the prescaled picture, less half a pixel: between
    // prescaled pixels k and k + 1, at k + fraction / (2 * output).
    const int64_t twice = (2 * int64_t{x} + 1) * prescaled - output;
    // From 640 to 1600 the prescaled width is 1280: x = 2 gives twice = 4800, k = 1 and fraction =
    // 1600, so source pixels 0 and 1 mix at weight 128. At x = 0 twice is -320; rounding down
    // gives k = -1 and a positive fraction, where plain division would leave it negative.
    const int64_t k = FloorDiv(twice, 2 * int64_t{output});
    const int64_t fraction = twice - k * 2 * output;
    const int64_t k0 = std::clamp<int64_t>(k, 0, prescaled - 1);
    const int64_t k1 = std::clamp<int64_t>(k + 1, 0, prescaled - 1);
    tap.a = static_cast<uint16_t>(k0 / whole);
    tap.b = static_cast<uint16_t>(k1 / whole);
    const auto weight = static_cast<uint16_t>((fraction * 256 + output) / (2 * int64_t{output}));
    // Weight 0 must go with a equal to b: Draw then skips the second row, and OutputRect counts no
    // source that is not read. Rounding can bring the weight up to 256, which means b alone.
    if (tap.a == tap.b || weight == 0) {
      tap.b = tap.a;
    } else if (weight >= 256) {
      tap.a = tap.b;
    } else {
      tap.weight = weight;
    }
  }
  return taps;
}

void PictureScaler::SetTarget(const SDL_Rect& target) {
  if (target.x == target_.x && target.y == target_.y && target.w == target_.w &&
      target.h == target_.h && !columns_.empty()) {
    return;
  }
  target_ = target;
  columns_ = MakeTaps(kScreenWidth, target.w);
  rows_ = MakeTaps(kScreenHeight, target.h);
  row_a_.assign(columns_.size(), 0);
  row_b_.assign(columns_.size(), 0);
}

SDL_Rect PictureScaler::OutputRect(const SDL_Rect& changed) const {
  struct Span {
    int first = -1, last = -1;
  };
  // The outputs that read any source within `sources`.
  const auto reaching = [](const std::vector<Tap>& taps, Span sources) {
    Span outputs;
    for (size_t i = 0; i < taps.size(); ++i) {
      // Neither tap decreases along the table, so outputs before the span are skipped and the
      // first one past it ends the search. With 1600 columns, a change in source column 1 reaches
      // outputs 2 to 5.
      if (taps[i].b < sources.first) continue;
      if (taps[i].a > sources.last) break;
      if (outputs.first < 0) outputs.first = static_cast<int>(i);
      outputs.last = static_cast<int>(i);
    }
    return outputs;
  };
  const Span x = reaching(columns_, {changed.x, changed.x + changed.w - 1});
  const Span y = reaching(rows_, {changed.y, changed.y + changed.h - 1});
  if (x.first < 0 || y.first < 0) return {target_.x, target_.y, 0, 0};
  return {target_.x + x.first, target_.y + y.first, x.last - x.first + 1, y.last - y.first + 1};
}

void PictureScaler::DrawRow(const uint8_t* source_row, int x1, int x2, uint32_t* rgb) const {
  for (int x = x1; x <= x2; ++x) {
    const Tap& tap = columns_[static_cast<size_t>(x)];
    const uint32_t a = palette_[source_row[tap.a] & 15];
    rgb[x] = tap.weight == 0 ? a : Blend(a, palette_[source_row[tap.b] & 15], tap.weight);
  }
}

void PictureScaler::Draw(const uint8_t* picture, const std::array<uint32_t, 16>& palette,
                         const SDL_Rect& out, const PixelFormat& format, void* pixels, int pitch) {
  palette_ = palette;
  const int x1 = std::max(out.x, target_.x) - target_.x;
  const int x2 = std::min(out.x + out.w, target_.x + target_.w) - 1 - target_.x;
  const int y1 = std::max(out.y, target_.y) - target_.y;
  const int y2 = std::min(out.y + out.h, target_.y + target_.h) - 1 - target_.y;
  if (x1 > x2 || y1 > y2) return;
  const bool plain_format = format.r_shift == 16 && format.g_shift == 8 && format.b_shift == 0;
  // Target column x of target row y lies at row_at(y)[x - left].
  const int left = out.x - target_.x;
  // `left` is negative when `out` starts before the target: out.x = 0 with target_.x = 240 puts
  // column 0 at pixel 240. The pitch counts bytes, so the offset is added before the cast.
  const auto row_at = [&](int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                       static_cast<ptrdiff_t>(target_.y + y - out.y) * pitch);
  };
  const Tap* previous = nullptr;
  for (int y = y1; y <= y2; ++y) {
    const Tap& tap = rows_[static_cast<size_t>(y)];
    uint32_t* to = row_at(y);
    // Rows with equal taps come out identical, and row y - 1 already holds finished pixels in the
    // output format. The copy reads them back, so `pixels` must be readable too.
    if (previous != nullptr && previous->a == tap.a && previous->b == tap.b &&
        previous->weight == tap.weight) {
      std::memcpy(to + (x1 - left), row_at(y - 1) + (x1 - left),
                  sizeof(uint32_t) * static_cast<size_t>(x2 - x1 + 1));
      continue;
    }
    previous = &tap;
    DrawRow(picture + static_cast<ptrdiff_t>(tap.a) * kScreenWidth, x1, x2, row_a_.data());
    if (tap.weight != 0) {
      DrawRow(picture + static_cast<ptrdiff_t>(tap.b) * kScreenWidth, x1, x2, row_b_.data());
      for (int x = x1; x <= x2; ++x) row_a_[x] = Blend(row_a_[x], row_b_[x], tap.weight);
    }
    for (int x = x1; x <= x2; ++x) {
      const uint32_t c = row_a_[x];
      to[x - left] =
          plain_format ? (c | format.opaque)
                       : ((c >> 16 & 0xFFu) << format.r_shift | (c >> 8 & 0xFFu) << format.g_shift |
                          (c & 0xFFu) << format.b_shift | format.opaque);
    }
  }
}

}  // namespace kotir
