// Screenshots through libpng's simplified writer: it reports errors by its return value, so
// no setjmp crosses this C++ code. On Linux libpng is loaded at the first picture written: a
// harness run is started once a game, most save no picture, and loading libpng and zlib with
// the program was a twentieth of such a run.
#include "machine/image/png_writer.h"

#include <png.h>

#include <vector>

#ifdef KOTIR_PNG_ON_DEMAND
#include <dlfcn.h>
#endif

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

#ifdef KOTIR_PNG_ON_DEMAND
static_assert(PNG_LIBPNG_VER_SONUM == 16, "the library's file name below");

struct Png {
  decltype(&png_image_write_to_file) write_to_file = nullptr;
  decltype(&png_image_write_to_stdio) write_to_stdio = nullptr;
  decltype(&png_image_free) free = nullptr;
};

// Null where libpng cannot be loaded; then no picture is written, as on a failed write.
const Png* LoadedPng() {
  static const Png* const png = []() -> const Png* {
    void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Png loaded;
    loaded.write_to_file =
        reinterpret_cast<decltype(loaded.write_to_file)>(dlsym(library, "png_image_write_to_file"));
    loaded.write_to_stdio = reinterpret_cast<decltype(loaded.write_to_stdio)>(
        dlsym(library, "png_image_write_to_stdio"));
    loaded.free = reinterpret_cast<decltype(loaded.free)>(dlsym(library, "png_image_free"));
    if (loaded.write_to_file == nullptr || loaded.write_to_stdio == nullptr ||
        loaded.free == nullptr) {
      return nullptr;
    }
    return &loaded;
  }();
  return png;
}
#else
// Linked with the program.
struct Png {
  decltype(&png_image_write_to_file) write_to_file = png_image_write_to_file;
  decltype(&png_image_write_to_stdio) write_to_stdio = png_image_write_to_stdio;
  decltype(&png_image_free) free = png_image_free;
};

const Png* LoadedPng() {
  static const Png png;
  return &png;
}
#endif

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
  const Png* png = LoadedPng();
  if (png == nullptr) return false;
  const std::vector<uint8_t> rgb = RgbPixels(surface);
  png_image image = RgbImage();
  // On failure libpng removes what it had written, so no half picture passes for a shot.
  const bool written =
      png->write_to_file(&image, path.c_str(), 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  png->free(&image);
  return written;
#endif
}

bool WritePng(std::FILE* file, const Surface& surface) {
  const Png* png = LoadedPng();
  if (png == nullptr) return false;
  const std::vector<uint8_t> rgb = RgbPixels(surface);
  png_image image = RgbImage();
  const bool written =
      png->write_to_stdio(&image, file, 0, rgb.data(), kScreenWidth * 3, nullptr) != 0;
  png->free(&image);
  // libpng's last bytes may still sit in the stream's buffer.
  return written && std::fflush(file) == 0 && std::ferror(file) == 0;
}

}  // namespace kotir
