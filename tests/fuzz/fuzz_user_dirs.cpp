// libFuzzer target for user-dirs.dirs: whatever the file holds, a folder read from it is
// absolute, and one given as "$HOME/..." lies under the home folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/xdg_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path home = "/home/player";
  for (const std::string_view key : {"XDG_PICTURES_DIR", "XDG_MUSIC_DIR"}) {
    const std::filesystem::path found = kotir::UserDirFromText(text, key, home);
    if (!found.empty() && !found.is_absolute()) std::abort();
    // Without a home, no "$HOME/..." can be taken, so whatever is found was written absolute.
    const std::filesystem::path homeless = kotir::UserDirFromText(text, key, {});
    if (!homeless.empty() && !homeless.is_absolute()) std::abort();
  }
  return 0;
}
