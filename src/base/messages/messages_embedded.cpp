// The browser's and Windows' messages: the catalogues compiled at build time into the program
// (see cmake/messages.cmake), in the language the page chose or Windows is shown in.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <optional>
#include <span>

#include "base/messages/messages.h"
#include "base/messages/mo_catalogue.h"

// Generated from po/ru.po through msgfmt.
extern const uint8_t kRussianCatalogue[];
extern const size_t kRussianCatalogueBytes;

namespace kotir {

namespace {

std::optional<MoCatalogue> chosen;

}  // namespace

void UseMessageLanguage(std::string_view language) {
  chosen.reset();
  if (language == "ru") chosen = MoCatalogue::Read({kRussianCatalogue, kRussianCatalogueBytes});
}

#ifdef _WIN32
void StartMessages(const std::filesystem::path& /*executable*/) {
  UseMessageLanguage(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? "ru" : "en");
}
#endif

const char* Tr(const char* english) {
  const char* translation = chosen ? chosen->Find(english) : nullptr;
  return translation != nullptr ? translation : english;
}

}  // namespace kotir
