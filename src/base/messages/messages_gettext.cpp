// The native programs' messages: the C library's gettext, with the catalogues from beside the
// program and only the locale's LC_MESSAGES category taken.
#include <libintl.h>

#include <clocale>

#include "base/messages/messages.h"

namespace kotir {

void StartMessages(const std::filesystem::path& executable) {
  // Not LC_ALL: LC_NUMERIC would put a comma into the numbers a Russian locale prints, and
  // LC_CTYPE would change what counts as printable. The catalogue says it is UTF-8, and so is
  // what the messages are asked in, whatever LC_CTYPE is.
  std::setlocale(LC_MESSAGES, "");
  const std::filesystem::path folder = FindLocaleFolder(executable);
  if (!folder.empty()) bindtextdomain(kMessageDomain, folder.c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

const char* Tr(const char* english) {
  // gettext answers the empty text with the catalogue's header.
  if (english[0] == '\0') return english;
  return dgettext(kMessageDomain, english);
}

}  // namespace kotir
