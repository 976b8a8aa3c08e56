// Finding data files: the player's current folder, then the installation's.
#include "base/files/data_files.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/files/file_calls.h"

#ifndef KOTIR_DATA_FROM_BINDIR
#define KOTIR_DATA_FROM_BINDIR "../share/kotir"
#endif

namespace kotir {

namespace {

// Anything there counts, even something that cannot be read: the original would have tried
// it and reported why.
bool InCurrentFolder(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(Utf8Path(name), ec);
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
      Utf8Path(name).has_parent_path()) {
    return name;
  }
  const std::filesystem::path folder = executable.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / KOTIR_DATA_FROM_BINDIR / name, folder / name}) {
    if (IsFile(candidate)) return PathUtf8(candidate.lexically_normal());
  }
  return name;
}

std::string FindDataFile(const std::string& name) { return FindDataFile(name, ExecutablePath()); }

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::filesystem::path(path.substr(0, length));
    path.resize(path.size() * 2);
  }
#else
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return path;
#endif
}

}  // namespace kotir
