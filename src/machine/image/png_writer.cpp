// Screenshots through libpng's simplified writer: it reports errors by its return value, so
// no setjmp crosses this C++ code.
#include "machine/image/png_writer.h"

#include <png.h>

#include <vector>

#include "base/files/file_calls.h"
#include "machine/seam/surface.h"

namespace kotir {

namespace {

png_image RgbImage() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  return image;
}

std::vector<uint8_t> RgbPixels(const Surface& surface) {
  std::vector<uint8_t> rgb(size_t{kScreenWidth} * kScreenHeight * 3);
  surface.ToRgb(rgb.data());
  return rgb;
}

}  // namespace

bool WritePng(const std::string& path, const Surface& surface) {
#ifdef _WIN32
  // libpng's own opening takes the path in the ANSI code page; the stream takes it as UTF-16.
  std::FILE* file = OpenStream(path, "wb");
  if (file == nullptr) return false;
  const bool written = WritePng(file, surface);
  if (std::fclose(file) == 0 && written) return true;
  RemoveFileNamed(path);
  return false;
#else
  const std::vector<uint8_t> rgb = RgbPixels(surface);
  png_image image = RgbImage();
  // On failure libpng removes what it had written, so no half picture passes for a shot.
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  png_image_free(&image);
  return written;
#endif
}

bool WritePng(std::FILE* file, const Surface& surface) {
  const std::vector<uint8_t> rgb = RgbPixels(surface);
  png_image image = RgbImage();
  const bool written =
      png_image_write_to_stdio(&image, file, 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  png_image_free(&image);
  // libpng's last bytes may still sit in the stream's buffer.
  return written && std::fflush(file) == 0 && std::ferror(file) == 0;
}

}  // namespace kotir
