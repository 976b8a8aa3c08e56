// Whether a window on a virtual display shows a PCX picture: reads the display's frame buffer
// (the XWD file that Xvfb keeps with -fbdir) and compares every picture pixel, scaled by the
// window's whole step, with the colour its palette gives, to the 6 bits a VGA colour holds.
// Usage: screen_shows_picture FRAMEBUFFER.xwd PICTURE.PCX X Y WIDTH HEIGHT
// Exit code 0 when it shows, 1 when not (saying how far off), 2 when the input cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/formats/pcx_format.h"

namespace {

constexpr int kBadInput = 2;
constexpr uint32_t kXwdVersion = 7;
constexpr size_t kHeaderFields = 25;
constexpr size_t kColourEntryBytes = 12;

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t Read32(const uint8_t* p, bool big_endian) {
  if (big_endian) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The 8 bits of one colour channel under `mask`.
int Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return static_cast<int>((pixel & mask) >> shift) & 0xFF;
}

struct FrameBuffer {
  std::vector<uint8_t> file;
  size_t pixels_at = 0;
  uint32_t width = 0, height = 0, bytes_per_line = 0;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  bool pixels_big_endian = false;

  // Only the 32-bit true-colour layout that Xvfb keeps at depth 24.
  bool Read(const char* path) {
    file = ReadFile(path);
    if (file.size() < kHeaderFields * 4) return false;
    // The header is written most significant byte first; take the other order too.
    bool big = Read32(file.data() + 4, true) == kXwdVersion;
    if (!big && Read32(file.data() + 4, false) != kXwdVersion) return false;
    auto field = [&](size_t i) { return Read32(file.data() + 4 * i, big); };
    const uint32_t header_size = field(0), bits_per_pixel = field(11), colours = field(19);
    width = field(4);
    height = field(5);
    pixels_big_endian = field(7) == 1;
    bytes_per_line = field(12);
    red_mask = field(14);
    green_mask = field(15);
    blue_mask = field(16);
    pixels_at = size_t{header_size} + size_t{colours} * kColourEntryBytes;
    return bits_per_pixel == 32 && bytes_per_line >= width * 4 &&
           pixels_at + size_t{bytes_per_line} * height <= file.size();
  }

  kotir::Rgb At(uint32_t x, uint32_t y) const {
    const uint32_t pixel = Read32(
        file.data() + pixels_at + size_t{y} * bytes_per_line + size_t{x} * 4, pixels_big_endian);
    return {static_cast<uint8_t>(Channel(pixel, red_mask)),
            static_cast<uint8_t>(Channel(pixel, green_mask)),
            static_cast<uint8_t>(Channel(pixel, blue_mask))};
  }
};

bool SameVgaColour(const kotir::Rgb& a, const kotir::Rgb& b) {
  return a.r >> 2 == b.r >> 2 && a.g >> 2 == b.g >> 2 && a.b >> 2 == b.b >> 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: screen_shows_picture FRAMEBUFFER PICTURE X Y WIDTH HEIGHT\n");
    return kBadInput;
  }
  FrameBuffer screen;
  if (!screen.Read(argv[1])) {
    std::fprintf(stderr, "screen_shows_picture: no 32-bit XWD frame buffer in %s\n", argv[1]);
    return kBadInput;
  }
  const std::vector<uint8_t> pcx = ReadFile(argv[2]);
  kotir::PcxPicture picture;
  if (kotir::DecodePcx(pcx, picture) != kotir::PcxStatus::Ok) {
    std::fprintf(stderr, "screen_shows_picture: %s is no picture\n", argv[2]);
    return kBadInput;
  }
  const long x = std::strtol(argv[3], nullptr, 10), y = std::strtol(argv[4], nullptr, 10);
  const long width = std::strtol(argv[5], nullptr, 10);
  const long height = std::strtol(argv[6], nullptr, 10);
  const long scale = width / picture.width;
  if (scale < 1 || width != scale * picture.width || height != scale * picture.height || x < 0 ||
      y < 0 || x + width > long{screen.width} || y + height > long{screen.height}) {
    std::fprintf(stderr,
                 "screen_shows_picture: window %ldx%ld+%ld+%ld shows no whole step of %dx%d\n",
                 width, height, x, y, picture.width, picture.height);
    return 1;
  }
  long mismatches = 0;
  for (int py = 0; py < picture.height; ++py) {
    for (int px = 0; px < picture.width; ++px) {
      const kotir::Rgb expected =
          picture.palette[picture.pixels[static_cast<size_t>(py) * picture.width + px]];
      const kotir::Rgb shown = screen.At(static_cast<uint32_t>(x + px * scale + scale / 2),
                                         static_cast<uint32_t>(y + py * scale + scale / 2));
      mismatches += SameVgaColour(expected, shown) ? 0 : 1;
    }
  }
  if (mismatches != 0) {
    std::printf("%ld of %d picture pixels differ on the screen\n", mismatches,
                picture.width * picture.height);
    return 1;
  }
  std::printf("the window shows the picture at scale %ld\n", scale);
  return 0;
}
