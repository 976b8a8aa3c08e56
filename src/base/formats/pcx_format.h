// The PCX picture format for 16 colours: 4 bit-planes of 1 bit, or 1 plane of 4 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/formats/rgb.h"

namespace kotir {

inline constexpr size_t kPcxHeaderBytes = 128;
inline constexpr size_t kPcxPaletteOffset = 16;
// Larger pictures are refused, so that a damaged header cannot ask for unbounded memory.
inline constexpr int kPcxMaxSide = 4096;
// Bytes of one scan line over all planes; generous padding is allowed, nonsense is not.
inline constexpr size_t kPcxMaxLineBytes = 4096;

struct PcxPicture {
  int width = 0;
  int height = 0;
  std::array<Rgb, 16> palette{};
  std::vector<uint8_t> pixels;  // width * height colour numbers 0..15, row by row
};

enum class PcxStatus { Ok, Format, Unsupported };

// Checks and decodes a whole file; never reads outside `file`. `picture` changes only on Ok.
PcxStatus DecodePcx(std::span<const uint8_t> file, PcxPicture& picture);
// What DecodePcx answers for `file`, without decoding a pixel: for where the picture is not
// drawn but its refusal must stay the same.
PcxStatus CheckPcx(std::span<const uint8_t> file);
// How much of a file starting with `header` is worth reading: the header and two bytes for
// every byte of the scan lines (each written as a run of one). Only the header when the
// decoder refuses it, so that nothing behind a bad header is read.
size_t PcxUsefulFileBytes(std::span<const uint8_t> header);
// Reads only the header's palette.
PcxStatus ReadPcxPalette(std::span<const uint8_t> file, std::array<Rgb, 16>& palette);
// Writes version 5, 4 bit-planes of 1 bit, RLE-compressed, the palette in the header. Returns
// an empty file when the picture has no pixels, is too large or its sizes disagree.
std::vector<uint8_t> EncodePcx(const PcxPicture& picture);

}  // namespace kotir
