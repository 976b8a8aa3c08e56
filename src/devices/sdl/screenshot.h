// Screenshots of the window: PNG files named by the time they were taken, in the kotir
// folder of the user's pictures folder (else the current folder), each a new file that never
// replaces another.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace kotir {

class Surface;

// kotir-YYYYMMDD-HHMMSS.png for n = 0, then with -n before the .png.
std::string ScreenshotName(const std::tm& when, int n);

struct Screenshot {
  bool saved = false;
  std::filesystem::path path;  // saved: the file
  std::string error;           // not saved: why, in a few words
};

// Saves `surface` into <pictures>/kotir/, making the folders it needs, or into the current
// folder when `pictures` is empty. The kotir folder must be a folder of its own, not a link,
// and the file is a new one under the first free name.
Screenshot SaveScreenshot(const std::filesystem::path& pictures, const std::tm& when,
                          const Surface& surface);

}  // namespace kotir
