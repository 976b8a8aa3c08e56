// The PCX picture format for 16 colours: 4 bit-planes of 1 bit, or 1 plane of 4 bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/surface.h"

namespace kotir {

struct PcxPicture {
  int width = 0;
  int height = 0;
  std::array<Rgb, 16> palette{};
  std::vector<uint8_t> pixels;  // width * height colour numbers 0..15, row by row
};

enum class PcxStatus { Ok, Format, Unsupported };

// Checks and decodes a whole file; never reads outside `file`.
PcxStatus DecodePcx(std::span<const uint8_t> file, PcxPicture& picture);
// Reads only the header's palette.
PcxStatus ReadPcxPalette(std::span<const uint8_t> file, std::array<Rgb, 16>& palette);
// Writes 4 bit-planes of 1 bit, RLE-compressed.
std::vector<uint8_t> EncodePcx(const PcxPicture& picture);

}  // namespace kotir
