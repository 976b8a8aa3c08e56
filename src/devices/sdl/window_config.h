// How the window shows the picture: its scale mode, starting size and fullscreen. Free of SDL,
// so that the program's options can be read without it.
#pragma once

namespace kotir {

enum class ScaleMode {
  // Whole multiples of 640 x 480 only: sharp pixels, black bars around.
  kWhole,
  // The largest picture that fits: a whole multiple, then smoothed for the last fraction.
  kFit,
  // As kWhole where that fills at least three quarters of what kFit would, else as kFit: as
  // large as fits, and sharp pixels wherever they are large enough.
  kFill,
};

struct WindowConfig {
  bool fullscreen = false;
  ScaleMode scale_mode = ScaleMode::kWhole;
  // The window's starting size in multiples of 640 x 480; 0 is as large as fits the desktop in
  // the scale mode. A multiple larger than the desktop holds is cut down to fit it.
  int scale = 0;
  // Through an SDL renderer even where the video driver has a window surface: the way of
  // drivers without one, for its tests on a driver that has one.
  bool renderer = false;
};

}  // namespace kotir
