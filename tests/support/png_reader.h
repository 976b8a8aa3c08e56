// The tests' one reader of the pictures the harness writes: a PNG file to its RGB pixels, and
// those to the colour numbers they show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/seam/surface.h"
#include "support/screen_text.h"

namespace kotir::testing {

// A colour number for an RGB value outside the standard palette.
inline constexpr uint8_t kNoStandardColour = 255;

struct PngImage {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
  std::string error;        // why the file could not be read; empty when it was

  bool ok() const { return error.empty(); }
  Rgb at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
  // The colour numbers of a 640 x 480 picture under the standard palette, in which colour 0 is
  // black. The trading screen shows colour 0 as green, so there green reads as 2.
  Picture Colours() const;
};

PngImage ReadPng(const std::filesystem::path& path);

// A screenshot of the harness as colour numbers; fails the test (and reads as all 0) when the
// file is missing, broken or not 640 x 480.
Picture ReadShot(const std::filesystem::path& path);

}  // namespace kotir::testing
