// The window keeps every game as a recording in the state folder, so that a game cut off
// before its results (the window closed, a kill, a power cut) can be played on.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/xdg_dirs.h"

namespace kotir {

// How many games' recordings the state folder keeps: the finished ones beyond these, oldest
// first, are removed; an unfinished one never is.
inline constexpr size_t kKeptGames = 100;

// $XDG_STATE_HOME when absolute, else ~/.local/state; empty without a home.
std::filesystem::path StateHome(const EnvLookup& env);
// The folder of the kept games, <state home>/kotir; empty without a home.
std::filesystem::path SavesFolder(const EnvLookup& env);

// game-YYYYMMDD-HHMMSS.rec for a game started at `start` (local time), and -2, -3, ... before
// the .rec for the games after the first of that second.
std::string SaveName(std::time_t start, int try_number);

struct KeptGame {
  std::filesystem::path path;
  std::time_t changed = 0;  // its last key, or its end
  long changed_ns = 0;      // and the nanoseconds of that second, for the order
  bool finished = false;    // it has its end line
  bool in_play = false;     // a window is playing it now: it holds the recording's lock
};

// The kept games of `folder`, the oldest first, each read once: a start both tells of the
// game cut off last and makes room for its own.
std::vector<KeptGame> ListKeptGames(const std::filesystem::path& folder);

// The newest kept game that has no end line yet and no window plays: the one cut off last.
std::optional<KeptGame> NewestUnfinished(const std::vector<KeptGame>& games);
std::optional<KeptGame> NewestUnfinished(const std::filesystem::path& folder);

// Moves a kept game that is no good (damaged, another version's) out of the kept games, to
// NAME.damaged beside it (NAME.damaged-2, ... when taken), so that it is never taken for a
// good one, nor removed; returns its new path, or empty when it could not be moved.
std::filesystem::path SetAside(const std::filesystem::path& path);

// Removes the oldest finished recordings until at most `keep` recordings are left (unfinished
// ones count, and stay); returns how many it removed.
size_t PruneSaves(const std::vector<KeptGame>& games, size_t keep = kKeptGames);
size_t PruneSaves(const std::filesystem::path& folder, size_t keep = kKeptGames);

}  // namespace kotir
