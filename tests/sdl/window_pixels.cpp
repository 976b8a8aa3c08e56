// For the window tests: a window's pixels read back from the X server (what the player sees,
// not the program's own picture).
// Usage: window_pixels shows WINDOW PICTURE.png WITHIN_MS [X1 Y1 X2 Y2]
//          whether the window shows a 640 x 480 PNG picture, at a whole scale between black
//          bars, outside one box that may differ (the help ticker's, which runs on the clock).
//          It reads the window again and again until it does or WITHIN_MS have passed since
//          the start: exit 0 with "shown after N ms", 1 with the first difference;
//        window_pixels save WINDOW PICTURE.png
//          the 640 x 480 picture the window shows, as a PNG file: read until two reads agree,
//          so that what a program stopped just before had sent the server is in it;
//        window_pixels same A.png B.png [X1 Y1 X2 Y2]
//          whether two such pictures agree outside the box: exit 0, or 1 with the first
//          difference;
//        window_pixels extent WINDOW
//          "X Y WIDTH HEIGHT" of what is not black in the window (the picture on the game's
//          screens, whose background is never black).
// Exit code 2 on an error.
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
    std::fprintf(stderr, "window_pixels: %s: %s\n", path, image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (image.width != kWidth || image.height != kHeight ||
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "window_pixels: %s: not a readable %dx%d picture\n", path, kWidth,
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

// The 640 x 480 picture in the window, at a whole scale between black bars: each pixel read at
// the middle of its square, away from any smoothing at its edges. Empty, with why in `error`,
// for a window too small to hold it.
std::vector<unsigned char> Sample(XImage& image, int width, int height, std::string& error) {
  const int scale = std::min(width / kWidth, height / kHeight);
  if (scale < 1) {
    error = "a window of " + std::to_string(width) + "x" + std::to_string(height);
    return {};
  }
  const int left = (width - kWidth * scale) / 2, top = (height - kHeight * scale) / 2;
  std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned long pixel =
          XGetPixel(&image, left + x * scale + scale / 2, top + y * scale + scale / 2);
      unsigned char* out = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      out[0] = static_cast<unsigned char>(Channel(pixel, image.red_mask));
      out[1] = static_cast<unsigned char>(Channel(pixel, image.green_mask));
      out[2] = static_cast<unsigned char>(Channel(pixel, image.blue_mask));
    }
  }
  return rgb;
}

// Empty when the pictures agree outside the box, else where they first do not.
std::string Difference(const std::vector<unsigned char>& got,
                       const std::vector<unsigned char>& want, const Box& box,
                       const char* got_name) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (box.Holds(x, y)) continue;
      const unsigned char* a = &got[(static_cast<size_t>(y) * kWidth + x) * 3];
      const unsigned char* b = &want[(static_cast<size_t>(y) * kWidth + x) * 3];
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
        char text[160];
        std::snprintf(text, sizeof text, "at %d,%d %s %d,%d,%d, not %d,%d,%d", x, y, got_name, a[0],
                      a[1], a[2], b[0], b[1], b[2]);
        return text;
      }
    }
  }
  return "";
}

// The window's pixels, or null with a line on standard error.
XImage* ReadWindow(Display* display, const char* id, int& width, int& height) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, std::strtoul(id, nullptr, 0), &attributes) == 0) {
    std::fprintf(stderr, "window_pixels: no window %s\n", id);
    return nullptr;
  }
  width = attributes.width;
  height = attributes.height;
  XImage* image =
      XGetImage(display, std::strtoul(id, nullptr, 0), 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) std::fprintf(stderr, "window_pixels: cannot read window %s\n", id);
  return image;
}

// The box given as the four arguments from `first` on, if there are four.
Box BoxFrom(int argc, char** argv, int first) {
  if (argc != first + 4) return {};
  return {std::strtol(argv[first], nullptr, 10), std::strtol(argv[first + 1], nullptr, 10),
          std::strtol(argv[first + 2], nullptr, 10), std::strtol(argv[first + 3], nullptr, 10)};
}

// The window's picture now; empty, with a line on standard error, when it cannot be read.
std::vector<unsigned char> WindowPicture(Display* display, const char* id, std::string& error) {
  int width = 0, height = 0;
  XImage* image = ReadWindow(display, id, width, height);
  if (image == nullptr) return {};
  std::vector<unsigned char> rgb = Sample(*image, width, height, error);
  XDestroyImage(image);
  return rgb;
}

int Shows(Display* display, int argc, char** argv) {
  if (argc != 5 && argc != 9) {
    std::fprintf(stderr, "window_pixels: shows WINDOW PICTURE.png WITHIN_MS [X1 Y1 X2 Y2]\n");
    return kBadInput;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto within = std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10));
  const Box box = BoxFrom(argc, argv, 5);
  std::vector<unsigned char> rgb;
  if (!ReadPng(argv[3], rgb)) return kBadInput;
  for (;;) {
    std::string difference;
    const std::vector<unsigned char> shown = WindowPicture(display, argv[2], difference);
    if (shown.empty() && difference.empty()) return kBadInput;
    if (!shown.empty()) difference = Difference(shown, rgb, box, "the window shows");
    const auto elapsed = Clock::now() - start;
    if (difference.empty()) {
      std::printf("shown after %lld ms\n",
                  static_cast<long long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
      return 0;
    }
    if (elapsed > within) {
      std::printf("not shown within %s ms: %s\n", argv[4], difference.c_str());
      return 1;
    }
    // The server is the program's too: it gets its turns between two reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int Save(Display* display, int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "window_pixels: save WINDOW PICTURE.png\n");
    return kBadInput;
  }
  constexpr int kMostReads = 50;
  std::vector<unsigned char> before;
  for (int read = 0; read < kMostReads; ++read) {
    std::string error;
    std::vector<unsigned char> rgb = WindowPicture(display, argv[2], error);
    if (rgb.empty()) {
      if (!error.empty()) std::fprintf(stderr, "window_pixels: %s\n", error.c_str());
      return kBadInput;
    }
    if (rgb == before) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      image.width = kWidth;
      image.height = kHeight;
      image.format = PNG_FORMAT_RGB;
      if (png_image_write_to_file(&image, argv[3], 0, rgb.data(), kWidth * 3, nullptr) == 0) {
        std::fprintf(stderr, "window_pixels: %s: %s\n", argv[3], image.message);
        return kBadInput;
      }
      return 0;
    }
    before = std::move(rgb);
    // Long enough for the server to take what the program sent before it stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "window_pixels: window %s never held still\n", argv[2]);
  return kBadInput;
}

int Same(int argc, char** argv) {
  if (argc != 4 && argc != 8) {
    std::fprintf(stderr, "window_pixels: same A.png B.png [X1 Y1 X2 Y2]\n");
    return kBadInput;
  }
  std::vector<unsigned char> a, b;
  if (!ReadPng(argv[2], a) || !ReadPng(argv[3], b)) return kBadInput;
  const std::string difference = Difference(a, b, BoxFrom(argc, argv, 4), "the first shows");
  if (difference.empty()) return 0;
  std::printf("%s\n", difference.c_str());
  return 1;
}

int Extent(Display* display, int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "window_pixels: extent WINDOW\n");
    return kBadInput;
  }
  int width = 0, height = 0;
  XImage* image = ReadWindow(display, argv[2], width, height);
  if (image == nullptr) return kBadInput;
  int x1 = width, y1 = height, x2 = -1, y2 = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((XGetPixel(image, x, y) & (image->red_mask | image->green_mask | image->blue_mask)) ==
          0) {
        continue;
      }
      x1 = std::min(x1, x), x2 = std::max(x2, x);
      y1 = std::min(y1, y), y2 = std::max(y2, y);
    }
  }
  XDestroyImage(image);
  if (x2 < 0) {
    std::printf("0 0 0 0\n");
  } else {
    std::printf("%d %d %d %d\n", x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "same") return Same(argc, argv);
  if (command != "shows" && command != "save" && command != "extent") {
    std::fprintf(stderr,
                 "usage: window_pixels shows WINDOW PICTURE.png WITHIN_MS [X1 Y1 X2 Y2]\n"
                 "       window_pixels save WINDOW PICTURE.png\n"
                 "       window_pixels same A.png B.png [X1 Y1 X2 Y2]\n"
                 "       window_pixels extent WINDOW\n");
    return kBadInput;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_pixels: cannot open the display\n");
    return kBadInput;
  }
  int status = kBadInput;
  if (command == "shows") {
    status = Shows(display, argc, argv);
  } else if (command == "save") {
    status = Save(display, argc, argv);
  } else {
    status = Extent(display, argc, argv);
  }
  XCloseDisplay(display);
  return status;
}
