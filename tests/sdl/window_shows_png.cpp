// For the window tests: whether a window shows a 640 x 480 PNG picture, its pixels read back
// from the X server (what the player sees, not the program's own picture), outside one box
// that may differ (the help ticker's, which runs on the clock). The window may show the picture
// at any whole scale, centred between black bars.
// Usage: window_shows_png WINDOW PICTURE.png WITHIN_MS [X1 Y1 X2 Y2]
// Reads the window again and again until it shows the picture or WITHIN_MS have passed since
// the start: exit 0 with "shown after N ms", 1 with the first difference, 2 on an error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kBadInput = 2;

struct Box {
  long x1 = -1, y1 = -1, x2 = -1, y2 = -1;  // inclusive; none by default
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

bool ReadPng(const char* path, std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    std::fprintf(stderr, "window_shows_png: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (image.width != kWidth || image.height != kHeight ||
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "window_shows_png: %s: not a readable %dx%d picture\n", path, kWidth,
                 kHeight);
    png_image_free(&image);
    return false;
  }
  return true;
}

int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return static_cast<int>((pixel & mask) >> shift) & 0xFF;
}

// Empty when the window shows the picture, else where it first does not.
std::string Difference(XImage& image, int width, int height, const std::vector<unsigned char>& rgb,
                       const Box& box) {
  const int scale = std::min(width / kWidth, height / kHeight);
  if (scale < 1) return "a window of " + std::to_string(width) + "x" + std::to_string(height);
  const int left = (width - kWidth * scale) / 2, top = (height - kHeight * scale) / 2;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (box.Holds(x, y)) continue;
      // The middle of the pixel's square, away from any smoothing at its edges.
      const unsigned long pixel =
          XGetPixel(&image, left + x * scale + scale / 2, top + y * scale + scale / 2);
      const int r = Channel(pixel, image.red_mask), g = Channel(pixel, image.green_mask),
                b = Channel(pixel, image.blue_mask);
      const unsigned char* want = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (r != want[0] || g != want[1] || b != want[2]) {
        char text[128];
        std::snprintf(text, sizeof text, "at %d,%d the window shows %d,%d,%d, not %d,%d,%d", x, y,
                      r, g, b, want[0], want[1], want[2]);
        return text;
      }
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 8) {
    std::fprintf(stderr, "usage: window_shows_png WINDOW PICTURE.png WITHIN_MS [X1 Y1 X2 Y2]\n");
    return kBadInput;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const auto within = std::chrono::milliseconds(std::strtol(argv[3], nullptr, 10));
  Box box;
  if (argc == 8) {
    box = {std::strtol(argv[4], nullptr, 10), std::strtol(argv[5], nullptr, 10),
           std::strtol(argv[6], nullptr, 10), std::strtol(argv[7], nullptr, 10)};
  }
  std::vector<unsigned char> rgb;
  if (!ReadPng(argv[2], rgb)) return kBadInput;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_shows_png: cannot open the display\n");
    return kBadInput;
  }
  std::string difference;
  for (;;) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
      std::fprintf(stderr, "window_shows_png: no window %s\n", argv[1]);
      XCloseDisplay(display);
      return kBadInput;
    }
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) {
      std::fprintf(stderr, "window_shows_png: cannot read window %s\n", argv[1]);
      XCloseDisplay(display);
      return kBadInput;
    }
    difference = Difference(*image, attributes.width, attributes.height, rgb, box);
    XDestroyImage(image);
    const auto elapsed = Clock::now() - start;
    if (difference.empty()) {
      std::printf("shown after %lld ms\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
      break;
    }
    if (elapsed > within) {
      std::printf("not shown within %s ms: %s\n", argv[3], difference.c_str());
      break;
    }
    // The server is the program's too: it gets its turns between two reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XCloseDisplay(display);
  return difference.empty() ? 0 : 1;
}
