// The known folders through SHGetKnownFolderPath on Windows; elsewhere none.
#include "desktop/known_folders.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on
#endif

namespace kotir {

// Maps each kind of folder to its shell identifier and asks Windows for the path, creating the
// folder when it is absent; a failed call, like any other system, gives an empty path.
std::filesystem::path KnownFolder(Known which) {
#ifdef _WIN32
  const KNOWNFOLDERID* id = &FOLDERID_Profile;
  switch (which) {
    case Known::kProfile:
      id = &FOLDERID_Profile;
      break;
    case Known::kRoamingData:
      id = &FOLDERID_RoamingAppData;
      break;
    case Known::kLocalData:
      id = &FOLDERID_LocalAppData;
      break;
    case Known::kPictures:
      id = &FOLDERID_Pictures;
      break;
  }
  wchar_t* path = nullptr;
  std::filesystem::path folder;
  if (SHGetKnownFolderPath(*id, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = path;
  // The shell's buffer is released after a failed call too; `folder` already has its own copy.
  CoTaskMemFree(path);
  return folder;
#else
  static_cast<void>(which);
  return {};
#endif
}

}  // namespace kotir
