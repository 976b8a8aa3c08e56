// Screenshots through libpng's simplified writer: it reports errors by its return value, so
// no setjmp crosses this C++ code.
#include "platform/png_writer.h"

#include <png.h>

#include <vector>

#include "platform/surface.h"

namespace kotir {

bool WritePng(const std::string& path, const Surface& surface) {
  std::vector<uint8_t> rgb(size_t{kScreenWidth} * kScreenHeight * 3);
  surface.ToRgb(rgb.data());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  // On failure libpng removes what it had written, so no half picture passes for a shot.
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace kotir
