// The kept games in the state folder: their names, which are finished, and the bound.
#include "desktop/game_saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/files/file_calls.h"
#include "base/system/time_of_day.h"
#include "desktop/known_folders.h"

namespace kotir {

namespace fs = std::filesystem;

namespace {

// The end line is a recording's last, "end KEYS ~CHECK": its last bytes tell a finished game
// from a cut one without reading a long game whole at every start.
constexpr std::string_view kEndWord = "end ";
constexpr size_t kTailBytes = 64;

// Whether the recording at `path` has its end line, and whether a window holds it.
bool HasEndLine(const fs::path& path, bool& in_play) {
  const int fd = OpenFile(PathUtf8(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  in_play = !TryLockShared(fd) && errno == EWOULDBLOCK;
  struct stat info {};
  std::string tail;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const int64_t size = info.st_size;
    const int64_t from = size > static_cast<int64_t>(kTailBytes) ? size - kTailBytes : 0;
    tail.resize(static_cast<size_t>(size - from));
    const ssize_t got = ReadFileAt(fd, tail.data(), tail.size(), from);
    tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  close(fd);
  if (tail.empty() || tail.back() != '\n') return false;
  tail.pop_back();
  const size_t start = tail.rfind('\n');
  return std::string_view(tail)
      .substr(start == std::string::npos ? 0 : start + 1)
      .starts_with(kEndWord);
}

bool IsSaveName(const std::string& name) {
  return name.starts_with("game-") && name.ends_with(".rec");
}

}  // namespace

std::vector<KeptGame> ListKeptGames(const fs::path& folder) {
  struct Listed {
    KeptGame game;
    std::string name;
  };
  std::vector<Listed> listed;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = PathUtf8(it->path().filename());
    FileStatus info;
    if (!IsSaveName(name) || !StatusNoFollow(it->path(), info) || !info.regular) continue;
    KeptGame game{it->path(), static_cast<std::time_t>(info.modified_s),
                  static_cast<long>(info.modified_ns)};
    game.finished = HasEndLine(it->path(), game.in_play);
    listed.push_back({std::move(game), name});
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.game.changed != b.game.changed) return a.game.changed < b.game.changed;
    if (a.game.changed_ns != b.game.changed_ns) return a.game.changed_ns < b.game.changed_ns;
    return a.name < b.name;
  });
  std::vector<KeptGame> games;
  games.reserve(listed.size());
  for (Listed& one : listed) games.push_back(std::move(one.game));
  return games;
}

fs::path StateHome(const EnvLookup& env) {
#ifdef _WIN32
  // Kept games are the machine's, as the results log is: never roaming with the profile.
  static_cast<void>(env);
  return KnownFolder(Known::kLocalData);
#endif
  if (const char* state = env("XDG_STATE_HOME"); state != nullptr && state[0] == '/') return state;
  const fs::path home = HomeFolder(env);
  return home.empty() ? fs::path() : home / ".local" / "state";
}

fs::path SavesFolder(const EnvLookup& env) {
  const fs::path state = StateHome(env);
  return state.empty() ? fs::path() : state / "kotir";
}

std::string SaveName(std::time_t start, int try_number) {
  std::tm local{};
  LocalTime(start, local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("game-") + stamp;
  if (try_number > 0) name += "-" + std::to_string(try_number + 1);
  return name + ".rec";
}

std::optional<KeptGame> NewestUnfinished(const std::vector<KeptGame>& games) {
  const auto cut = std::find_if(games.rbegin(), games.rend(), [](const KeptGame& game) {
    return !game.finished && !game.in_play;
  });
  if (cut == games.rend()) return std::nullopt;
  return *cut;
}

std::optional<KeptGame> NewestUnfinished(const fs::path& folder) {
  return NewestUnfinished(ListKeptGames(folder));
}

fs::path SetAside(const fs::path& path) {
  for (int i = 1; i <= 100; ++i) {
    fs::path to = path;
    to += i == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(i);
    // A hard link never replaces a file that is there, as a rename would.
    if (LinkFile(path, to)) {
      RemoveFileNamed(PathUtf8(path));
      return to;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: a rename, where nothing is in the way.
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error))) continue;
    fs::rename(path, to, error);
    return error ? fs::path() : to;
  }
  return {};
}

size_t PruneSaves(const std::vector<KeptGame>& games, size_t keep) {
  size_t left = games.size(), removed = 0;
  for (const KeptGame& game : games) {
    if (left <= keep) break;
    if (!game.finished) continue;
    std::error_code error;
    if (fs::remove(game.path, error)) {
      --left;
      ++removed;
    }
  }
  return removed;
}

size_t PruneSaves(const fs::path& folder, size_t keep) {
  return PruneSaves(ListKeptGames(folder), keep);
}

}  // namespace kotir
