// libFuzzer target for the settings file: what is accepted writes back as a file that reads
// the same, and what is refused is named in a message that is safe to print.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/settings.h"
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kotir::Settings settings;
  std::string error;
  if (!kotir::ParseSettings(text, settings, error)) {
    if (!(settings == kotir::Settings{})) std::abort();  // a refused file changes nothing
    kotir::fuzz::CheckMessage(error);
    return 0;
  }
  kotir::Settings again{true, {kotir::WindowScale::Kind::kWhole, 3}, true};
  if (!kotir::ParseSettings(kotir::FormatSettings(settings), again, error) ||
      !(again == settings)) {
    std::abort();
  }
  return 0;
}
