// Screenshot names.
#include "platform/sdl/screenshot_name.h"

#include <string>

namespace kotir {

std::filesystem::path FreeScreenshotPath(const std::filesystem::path& dir, const std::tm& when) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "kotir-%Y%m%d-%H%M%S", &when);
  std::filesystem::path path = dir / (std::string(stamp) + ".png");
  std::error_code error;
  // This overload reports a failed check as false instead of throwing, so an error also ends the
  // loop and the candidate then held is returned.
  for (int n = 1; std::filesystem::exists(path, error); ++n) {
    path = dir / (std::string(stamp) + "-" + std::to_string(n) + ".png");
  }
  return path;
}

}  // namespace kotir
