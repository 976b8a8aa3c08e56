// PNG files through libpng's simplified API.
#include "support/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>

namespace kotir::testing {

// Reads a PNG file into RGB pixels with libpng and turns those into colour numbers by searching
// the palette. ReadPng reports a failure in the image's error, with the size 0 and no pixels, so
// ok() comes before any use of them. ReadShot joins both steps and records test failures without
// stopping the test.
PngImage ReadPng(const std::filesystem::path& path) {
  PngImage image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    image.error = path.string() + ": " + png.message;
    return image;
  }
  // libpng converts whatever the file holds to three bytes a pixel, which the division by 3 below
  // relies on.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
    image.error = path.string() + ": " + png.message;
    return image;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(rgb.size() / 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  }
  return image;
}

Picture PngImage::Colours() const {
  Picture picture;
  picture.pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  // The size check also keeps i within picture.pixels in the loop below.
  if (width != kScreenWidth || height != kScreenHeight) return picture;
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint8_t colour = kNoStandardColour;
    for (int c = 0; c < 16; ++c) {
      if (kVgaPalette[c] == pixels[i]) {
        colour = static_cast<uint8_t>(c);
        break;
      }
    }
    picture.pixels[i] = colour;
  }
  return picture;
}

Picture ReadShot(const std::filesystem::path& path) {
  const PngImage image = ReadPng(path);
  EXPECT_TRUE(image.ok()) << image.error;
  EXPECT_EQ(image.width, kScreenWidth) << path;
  EXPECT_EQ(image.height, kScreenHeight) << path;
  return image.Colours();
}

}  // namespace kotir::testing
