// The XDG folders: the configuration and data homes, and the pictures folder of user-dirs.dirs.
#include "desktop/xdg_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <pwd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/files/file_calls.h"
#include "desktop/known_folders.h"

namespace kotir {

namespace fs = std::filesystem;

namespace {

// Finds the user's folders from the environment, the passwd entry and user-dirs.dirs, and reads
// small configuration files. The home folder is the base: the configuration home falls back on it,
// and the pictures folder needs both, one to find user-dirs.dirs and one to replace $HOME in it.
// An empty path means that there is no such folder, and callers test for it before they append a
// name. On Windows the folders come from KnownFolder instead.
constexpr size_t kMaxUserDirsBytes = size_t{64} * 1024;

// Unset, empty and relative values all come out as empty, so callers have one case to test.
fs::path AbsoluteOrEmpty(const char* value) {
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Without a trailing separator, so that "/home/u/" and "/home/u" compare equal.
fs::path Tidy(const fs::path& path) {
  fs::path tidy = path.lexically_normal();
  // "/home/u/" has no file name after its last separator, so its parent "/home/u" is taken; "/" is
  // left as it is.
  if (!tidy.has_filename() && tidy.has_parent_path() && tidy != tidy.root_path()) {
    tidy = tidy.parent_path();
  }
  return tidy;
}

// The text between double quotes at the start of `value`, with backslash escapes undone, as a
// shell reads it; false when the quotes do not close or something follows them.
bool Unquote(std::string_view value, std::string& out) {
  if (value.empty() || value[0] != '"') return false;
  out.clear();
  size_t i = 1;
  for (; i < value.size() && value[i] != '"'; ++i) {
    // Steps onto the escaped character, so that an escaped quote is kept as text and does not end
    // the loop: "a\"b" gives a"b.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out += value[i];
  }
  if (i >= value.size()) return false;
  for (++i; i < value.size(); ++i) {
    // After the closing quote only blanks or a comment may follow.
    if (value[i] == '#') break;
    if (value[i] != ' ' && value[i] != '\t' && value[i] != '\r') return false;
  }
  return true;
}

}  // namespace

const char* ProcessEnv(const char* name) { return std::getenv(name); }

fs::path HomeFolder(const EnvLookup& env) {
#ifdef _WIN32
  // HOME, where a shell sets one, is no Windows program's business.
  static_cast<void>(env);
  return KnownFolder(Known::kProfile);
#else
  if (fs::path home = AbsoluteOrEmpty(env("HOME")); !home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; a fixed size serves then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null, so
  // both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  // The string lies in `buffer`; the path copies it before the buffer goes.
  return AbsoluteOrEmpty(found->pw_dir);
#endif
}

fs::path ConfigHome(const EnvLookup& env) {
#ifdef _WIN32
  static_cast<void>(env);
  return KnownFolder(Known::kRoamingData);
#endif
  if (fs::path config = AbsoluteOrEmpty(env("XDG_CONFIG_HOME")); !config.empty()) return config;
  const fs::path home = HomeFolder(env);
  return home.empty() ? fs::path() : home / ".config";
}

fs::path UserDirFromText(std::string_view text, std::string_view key, const fs::path& home) {
  fs::path found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) line.remove_prefix(1);
    // The '=' must follow the key directly, so a longer name that starts with the key does not
    // match. A line that ends with the key gives an empty substr, not an exception.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    std::string value;
    if (!Unquote(line.substr(key.size() + 1), value)) continue;
    constexpr std::string_view kHome = "$HOME";
    // $HOME counts only as a whole first component: with the home "/home/u", "$HOME/Pictures"
    // becomes "/home/u/Pictures", while "$HOMES/x" is passed over.
    if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      if (home.empty()) continue;
      found = home.string() + value.substr(kHome.size());
    } else if (value.starts_with('/')) {
      found = value;
    }
  }
  // Later valid lines have replaced earlier ones; an invalid line leaves the earlier find
  // standing.
  return found;
}

fs::path PicturesFolder(const EnvLookup& env) {
#ifdef _WIN32
  static_cast<void>(env);
  return KnownFolder(Known::kPictures);
#endif
  const fs::path home = HomeFolder(env);
  fs::path pictures;
  const fs::path config = ConfigHome(env);
  std::string text;
  if (!config.empty() &&
      ReadConfigFile(config / "user-dirs.dirs", kMaxUserDirsBytes, text) == ConfigRead::kRead) {
    pictures = UserDirFromText(text, "XDG_PICTURES_DIR", home);
  }
  if (pictures.empty()) pictures = AbsoluteOrEmpty(env("XDG_PICTURES_DIR"));
  // Both sides are tidied, so a "$HOME/" in the file still equals the home folder.
  if (!pictures.empty() && !home.empty() && Tidy(pictures) == Tidy(home)) return {};
  return pictures;
}

// A missing file is told apart from an unreadable one because LoadSettings warns only of the
// latter; `text` changes only when the result is kRead.
ConfigRead ReadConfigFile(const fs::path& path, size_t max_bytes, std::string& text) {
  // O_NONBLOCK lets the open of a FIFO return at once; the type is then checked on the open
  // descriptor, so the file checked is the file read.
  const int fd = OpenFile(PathUtf8(path), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ConfigRead::kMissing : ConfigRead::kUnreadable;
  struct stat info {};
  ConfigRead result = ConfigRead::kUnreadable;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uintmax_t>(info.st_size) <= max_bytes) {
    text.assign(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      // A signal that interrupts the read is no failure: the same piece is asked for again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that shrank meanwhile is read as far as it goes.
    text.resize(got);
    result = ConfigRead::kRead;
  }
  close(fd);
  return result;
}

}  // namespace kotir
