// The window's settings that outlive a run: fullscreen, the scale mode, mute and the language
// of the game's texts, kept in <XDG config home>/kotir/settings as lines of key=value.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/text/language.h"

namespace kotir {

// How the 640 x 480 picture fills the window.
struct WindowScale {
  enum class Kind {
    kAuto,   // as large as fits the desktop well (the default): see ScaleMode::kFill
    kWhole,  // `factor` times
    kFit,    // as large as fits, sharp: a whole prescale, smoothed for the last fraction
  };
  Kind kind = Kind::kAuto;
  int factor = 0;  // kWhole only
  bool operator==(const WindowScale&) const = default;
};

inline constexpr int kMaxWholeScale = 16;

// "auto", "fit" or a whole number 1..kMaxWholeScale.
bool ParseWindowScale(std::string_view text, WindowScale& scale);
std::string WindowScaleText(const WindowScale& scale);

struct Settings {
  bool fullscreen = false;
  WindowScale scale;
  bool mute = false;
  Language language = kDefaultLanguage;
  bool operator==(const Settings&) const = default;
};

std::string FormatSettings(const Settings& settings);
// Keys not given keep their defaults; false, saying which line is wrong, for a file with an
// unknown key, a bad value or a key given twice.
bool ParseSettings(std::string_view text, Settings& settings, std::string& error);

// <config_home>/kotir/settings.
std::filesystem::path SettingsFile(const std::filesystem::path& config_home);
// The settings, or the defaults when there are none; a damaged file also gives the defaults,
// and the one line to warn with in `warning`.
Settings LoadSettings(const std::filesystem::path& config_home, std::string& warning);
// Replaces the file at once: a new file beside it, synced, renamed over it. False with the
// reason in `error`.
bool SaveSettings(const std::filesystem::path& config_home, const Settings& settings,
                  std::string& error);

}  // namespace kotir
