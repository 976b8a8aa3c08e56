// Where a desktop program keeps its things on a free desktop: the XDG base folder for
// configuration and the user's pictures folder named in user-dirs.dirs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kotir {

// An environment variable's value, nullptr when it is unset; tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;
// The process's own environment.
const char* ProcessEnv(const char* name);

// $HOME when absolute, else the home of the user's passwd entry; empty when there is none.
std::filesystem::path HomeFolder(const EnvLookup& env);
// $XDG_CONFIG_HOME when absolute (a relative one is to be ignored), else ~/.config; empty
// without a home.
std::filesystem::path ConfigHome(const EnvLookup& env);

// The folder that user-dirs.dirs `text` assigns to `key` (XDG_PICTURES_DIR, ...): the last
// valid assignment, "$HOME/..." or an absolute path in double quotes; empty when none.
std::filesystem::path UserDirFromText(std::string_view text, std::string_view key,
                                      const std::filesystem::path& home);
// XDG_PICTURES_DIR from <config home>/user-dirs.dirs, else from the environment; empty when
// none is set, or when it is the home folder itself (which is how a folder is turned off).
std::filesystem::path PicturesFolder(const EnvLookup& env);

// A small text file of the user's: a regular file only (a FIFO must never block the start),
// read whole when it holds at most max_bytes.
enum class ConfigRead { kRead, kMissing, kUnreadable };
ConfigRead ReadConfigFile(const std::filesystem::path& path, size_t max_bytes, std::string& text);

}  // namespace kotir
