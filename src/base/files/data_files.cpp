// Finding data files: the player's current folder, then the installation's.
#include "base/files/data_files.h"

#include <system_error>

#ifndef KOTIR_DATA_FROM_BINDIR
#define KOTIR_DATA_FROM_BINDIR "../share/kotir"
#endif

namespace kotir {

namespace {

// Anything there counts, even something that cannot be read: the original would have tried
// it and reported why.
bool InCurrentFolder(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

// Elsewhere only a file is taken; a folder or a broken link of that name is passed over.
bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string FindDataFile(const std::string& name, const std::filesystem::path& executable) {
  // Only a bare file name is looked for elsewhere; a path means just that path.
  if (name.empty() || InCurrentFolder(name) || executable.empty() ||
      std::filesystem::path(name).has_parent_path()) {
    return name;
  }
  const std::filesystem::path folder = executable.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / KOTIR_DATA_FROM_BINDIR / name, folder / name}) {
    if (IsFile(candidate)) return candidate.lexically_normal().string();
  }
  return name;
}

std::string FindDataFile(const std::string& name) { return FindDataFile(name, ExecutablePath()); }

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return path;
}

}  // namespace kotir
