// Names of screenshots: the time they were taken, and never the name of an existing file.
#pragma once

#include <ctime>
#include <filesystem>

namespace kotir {

// dir/kotir-YYYYMMDD-HHMMSS.png, or with -1, -2, ... before .png when that file exists.
std::filesystem::path FreeScreenshotPath(const std::filesystem::path& dir, const std::tm& when);

}  // namespace kotir
