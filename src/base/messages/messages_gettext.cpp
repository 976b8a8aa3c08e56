// The native programs' messages: the C library's gettext, with the catalogues from beside the
// program and only the locale's LC_MESSAGES category taken.
#include <libintl.h>

#include <clocale>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/messages/messages.h"
#include "base/messages/mo_catalogue.h"

namespace kotir {

namespace {

// Far more than any catalogue of ours; a larger file is no catalogue.
constexpr std::uintmax_t kMaxCatalogueBytes = std::uintmax_t{16} << 20;

// Off until every catalogue beside the program has been checked.
bool catalogues_taken = false;

// A byte that would steer the terminal rather than show: C0 and DEL, and C1 as UTF-8 writes it.
// A line break is the messages' own.
bool HoldsControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// The C library trusts a catalogue's offsets, and prints a translation as it is: it gets only one
// whose every string lies within the file and whose translations show as text.
bool IsSound(const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxCatalogueBytes) return false;
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return false;
  const std::optional<MoCatalogue> catalogue = MoCatalogue::Read(bytes);
  if (!catalogue) return false;
  for (uint32_t i = 0; i < catalogue->size(); ++i) {
    if (HoldsControl(catalogue->Translation(i))) return false;
  }
  return true;
}

// Every language's catalogue of ours in `folder`, whichever of them the locale picks.
bool AllSound(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::string name = std::string(kMessageDomain) + ".mo";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path file = it->path() / "LC_MESSAGES" / name;
    std::error_code exists_ec;
    if (std::filesystem::exists(file, exists_ec) && !IsSound(file)) return false;
  }
  return true;
}

}  // namespace

void StartMessages(const std::filesystem::path& executable) {
  // Not LC_ALL: LC_NUMERIC would put a comma into the numbers a Russian locale prints, and
  // LC_CTYPE would change what counts as printable. The catalogue says it is UTF-8, and so is
  // what the messages are asked in, whatever LC_CTYPE is.
  std::setlocale(LC_MESSAGES, "");
  const std::filesystem::path folder = FindLocaleFolder(executable);
  // Without a program's path, the C library's own folder is the one that counts.
  const char* library_folder = bindtextdomain(kMessageDomain, nullptr);
  // A damaged catalogue leaves every message in the sources' English.
  catalogues_taken = !folder.empty()             ? AllSound(folder)
                     : library_folder != nullptr ? AllSound(library_folder)
                                                 : true;
  if (!catalogues_taken) return;
  if (!folder.empty()) bindtextdomain(kMessageDomain, folder.c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

const char* Tr(const char* english) {
  // gettext answers the empty text with the catalogue's header.
  if (english[0] == '\0' || !catalogues_taken) return english;
  return dgettext(kMessageDomain, english);
}

}  // namespace kotir
