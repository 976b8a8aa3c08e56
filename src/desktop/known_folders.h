// Windows' known folders, through the shell's known-folder call: where Windows wants each kind of
// file of a program, whatever the user's name or language, and never a guessed path.
#pragma once

#include <filesystem>

namespace kotir {

enum class Known {
  kProfile,      // the user's own folder, the counterpart of the home folder
  kRoamingData,  // %APPDATA%: the settings, which follow the user to another machine
  kLocalData,    // %LOCALAPPDATA%: the results log and the kept games, this machine's
  kPictures,     // the Pictures folder: screenshots
};

// The folder's path; empty where the system has none. Only Windows has them: elsewhere the XDG
// folders (desktop/xdg_dirs.h) stand for them, and this says empty.
std::filesystem::path KnownFolder(Known which);

}  // namespace kotir
