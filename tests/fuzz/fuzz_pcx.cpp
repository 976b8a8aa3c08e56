// libFuzzer target for the PCX decoder. Started with a corpus directory that does not exist
// or is empty, it first writes a few small pictures there as seeds.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/pcx_format.h"

namespace {

kotir::PcxPicture SeedPicture(int width, int height, uint32_t seed) {
  kotir::PcxPicture picture;
  picture.width = width;
  picture.height = height;
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    const auto v = static_cast<uint8_t>(i * 17);
    picture.palette[i] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v ^ 0x5A)};
  }
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Long runs as well as noise, so that both kinds of RLE byte appear.
    picture.pixels[i] = static_cast<uint8_t>((seed >> 28) < 6 ? i / 37 % 16 : (seed >> 20) & 15);
  }
  return picture;
}

// The same picture as one plane of 4 bits, two pixels a byte, so that layout has a seed too.
std::vector<uint8_t> PackedFile(const kotir::PcxPicture& picture) {
  std::vector<uint8_t> file = kotir::EncodePcx(picture);
  file.resize(kotir::kPcxHeaderBytes);
  const int bytes_per_line = (picture.width + 1) / 2;
  file[3] = 4;
  file[65] = 1;
  file[66] = static_cast<uint8_t>(bytes_per_line);
  file[67] = static_cast<uint8_t>(bytes_per_line >> 8);
  for (int y = 0; y < picture.height; ++y) {
    for (int b = 0; b < bytes_per_line; ++b) {
      const size_t at = static_cast<size_t>(y) * picture.width + 2 * b;
      const int hi = picture.pixels[at];
      const int lo = 2 * b + 1 < picture.width ? picture.pixels[at + 1] : 0;
      file.push_back(0xC1);
      file.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
  }
  return file;
}

void WriteSeeds(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_empty(dir, error)) return;
  const struct { int width, height; } kSizes[] = {{1, 1}, {8, 2}, {13, 5}, {40, 12}, {3, 30}};
  int n = 0;
  for (const auto& size : kSizes) {
    const kotir::PcxPicture picture = SeedPicture(size.width, size.height, 7u * ++n);
    for (const std::vector<uint8_t>& file : {kotir::EncodePcx(picture), PackedFile(picture)}) {
      std::ofstream out(dir / ("seed" + std::to_string(n) + "_" + std::to_string(file[65])),
                        std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()),
                static_cast<std::streamsize>(file.size()));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] != '-') {
      WriteSeeds((*argv)[i]);
      break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::array<kotir::Rgb, 16> palette;
  const bool has_palette = kotir::ReadPcxPalette(file, palette) == kotir::PcxStatus::Ok;

  kotir::PcxPicture picture;
  if (kotir::DecodePcx(file, picture) != kotir::PcxStatus::Ok) return 0;
  // What decodes must be whole, in range, and survive a round trip through the encoder.
  if (!has_palette || palette != picture.palette) std::abort();
  if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) std::abort();
  for (uint8_t p : picture.pixels) {
    if (p > 15) std::abort();
  }
  kotir::PcxPicture again;
  if (kotir::DecodePcx(kotir::EncodePcx(picture), again) != kotir::PcxStatus::Ok ||
      again.width != picture.width || again.height != picture.height ||
      again.pixels != picture.pixels || again.palette != picture.palette) {
    std::abort();
  }
  return 0;
}
