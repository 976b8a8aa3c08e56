// For the window tests: whether two 640 x 480 PNG pictures agree on a band of rows, the
// rows that do not change while the game waits (the help ticker above them runs on).
// Usage: png_rows_equal A.png B.png FIRST_ROW END_ROW; exit 0 when equal, 1 when not, 2 on error.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool ReadRgb(const char* path, std::vector<unsigned char>& rgb, unsigned& width, unsigned& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    std::fprintf(stderr, "png_rows_equal: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  width = image.width;
  height = image.height;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "png_rows_equal: %s: %s\n", path, image.message);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: png_rows_equal A.png B.png FIRST_ROW END_ROW\n");
    return 2;
  }
  std::vector<unsigned char> a, b;
  unsigned aw = 0, ah = 0, bw = 0, bh = 0;
  if (!ReadRgb(argv[1], a, aw, ah) || !ReadRgb(argv[2], b, bw, bh)) return 2;
  const long first = std::strtol(argv[3], nullptr, 10);
  const long end = std::strtol(argv[4], nullptr, 10);
  if (aw != bw || ah != bh || first < 0 || end > static_cast<long>(ah) || first >= end) {
    std::fprintf(stderr, "png_rows_equal: %ux%u and %ux%u, rows %ld..%ld\n", aw, ah, bw, bh, first,
                 end);
    return 2;
  }
  for (long y = first; y < end; ++y) {
    for (unsigned x = 0; x < aw; ++x) {
      const size_t at = (static_cast<size_t>(y) * aw + x) * 3;
      if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2]) {
        std::printf("first difference at %u,%ld\n", x, y);
        return 1;
      }
    }
  }
  return 0;
}
