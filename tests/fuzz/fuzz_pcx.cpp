// libFuzzer target for PCX pictures: the decoder on the bytes, and the picture kit reading
// them from a file and drawing them, as the title does. Started with a corpus directory that
// does not exist or is empty, it first writes a few small pictures there as seeds.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/formats/pcx_format.h"
#include "devices/headless/headless_device.h"
#include "fuzz/fuzz_seeds.h"
#include "machine/kits/pcx_kit.h"
#include "machine/kits/program_run.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"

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

// The file the kit reads each input from: one per process, as libFuzzer may run several.
std::string g_input_file;

void MakeInputFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kotir-fuzz-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  close(fd);
  g_input_file = pattern;
  std::atexit([] { std::filesystem::remove(g_input_file); });
}

int KitCode(kotir::PcxStatus status) {
  switch (status) {
    case kotir::PcxStatus::Ok:
      return kotir::pcxSuccess;
    case kotir::PcxStatus::Unsupported:
      return kotir::pcxErrUnsupported;
    case kotir::PcxStatus::Format:
      break;
  }
  return kotir::pcxErrFormat;
}

// The kit must answer for the file as the decoder does for the part of it the header lets be
// read, and draw exactly that picture at (x, y), clipped, or leave the screen blank; and answer
// the same where it draws nothing.
void CheckKit(std::span<const uint8_t> file) {
  {
    std::ofstream out(g_input_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) std::abort();
  }
  // A position and a buffer size from the input itself, so that runs repeat: often the
  // corner, else anywhere about the screen; the smallest buffer or the title's.
  uint32_t hash = 2166136261u;
  for (uint8_t b : file) hash = (hash ^ b) * 16777619u;
  const bool corner = (hash & 3) != 0;
  const int x = corner ? 0 : static_cast<int>(hash >> 8 & 1023) - 512;
  const int y = corner ? 0 : static_cast<int>(hash >> 18 & 1023) - 512;
  const size_t buffer_size = (hash & 4) != 0 ? kotir::kPcxMinBuffer : 20000;

  int palette_code = 0, display_code = 0;
  std::array<uint8_t, 48> palette{};
  // Kept from run to run: a fresh 300 KB each time costs the allocator more than the run.
  static std::vector<uint8_t> screen;
  kotir::HeadlessDevice device{kotir::HeadlessOptions{}};
  kotir::RunProgram(device, [&] {
    static uint8_t buffer[20000];
    if (kotir::pcxSetBuffer(buffer, buffer_size) != kotir::pcxSuccess ||
        kotir::pcxSetDisplay(kotir::pcxVGA_12) != kotir::pcxSuccess ||
        kotir::pcxSetMode(kotir::pcxGraphics) != kotir::pcxSuccess) {
      std::abort();
    }
    palette_code = kotir::pcxGetFilePalette(kotir::pcxVGA_12, g_input_file, palette.data());
    display_code = kotir::pcxFileDisplay(g_input_file, x, y, 0);
    screen.assign(kotir::Gfx().pixels(),
                  kotir::Gfx().pixels() + size_t{kotir::kScreenWidth} * kotir::kScreenHeight);
  });
  kotir::HeadlessOptions bare_options;
  bare_options.always_draw = false;
  kotir::HeadlessDevice bare{std::move(bare_options)};
  int bare_code = 0;
  kotir::RunProgram(bare, [&] {
    static uint8_t buffer[20000];
    if (kotir::pcxSetBuffer(buffer, buffer_size) != kotir::pcxSuccess ||
        kotir::pcxSetDisplay(kotir::pcxVGA_12) != kotir::pcxSuccess ||
        kotir::pcxSetMode(kotir::pcxGraphics) != kotir::pcxSuccess) {
      std::abort();
    }
    bare_code = kotir::pcxFileDisplay(g_input_file, x, y, 0);
  });
  if (bare_code != display_code) std::abort();

  std::array<kotir::Rgb, 16> colors;
  const kotir::PcxStatus palette_status = kotir::ReadPcxPalette(file, colors);
  if (palette_code != KitCode(palette_status)) std::abort();
  if (palette_status == kotir::PcxStatus::Ok) {
    for (size_t i = 0; i < colors.size(); ++i) {
      if (palette[3 * i] != colors[i].r / 4 || palette[3 * i + 1] != colors[i].g / 4 ||
          palette[3 * i + 2] != colors[i].b / 4) {
        std::abort();
      }
    }
  }

  const size_t used = std::min(file.size(), kotir::PcxUsefulFileBytes(file));
  kotir::PcxPicture picture;
  const kotir::PcxStatus status = kotir::DecodePcx(file.first(used), picture);
  if (display_code != KitCode(status)) std::abort();
  // Row by row with memcmp: a comparison per pixel, traced by the fuzzer, would cost more
  // than all the rest.
  const bool drawn = status == kotir::PcxStatus::Ok;
  const int64_t first_col = drawn ? std::clamp<int64_t>(x, 0, kotir::kScreenWidth) : 0;
  const int64_t last_col =
      drawn ? std::clamp<int64_t>(int64_t{x} + picture.width, 0, kotir::kScreenWidth) : 0;
  std::array<uint8_t, kotir::kScreenWidth> want{};
  for (int sy = 0; sy < kotir::kScreenHeight; ++sy) {
    std::memset(want.data(), 0, want.size());
    const int64_t py = int64_t{sy} - y;
    if (drawn && py >= 0 && py < picture.height && first_col < last_col) {
      const uint8_t* row = &picture.pixels[static_cast<size_t>(py) * picture.width];
      std::memcpy(&want[static_cast<size_t>(first_col)], row + (first_col - x),
                  static_cast<size_t>(last_col - first_col));
    }
    if (std::memcmp(&screen[static_cast<size_t>(sy) * kotir::kScreenWidth], want.data(),
                    want.size()) != 0) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeInputFile();
  const std::filesystem::path corpus = kotir::fuzz::EmptyCorpus(*argc, *argv);
  if (!corpus.empty()) WriteSeeds(corpus);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  CheckKit(file);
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
