// What every build's messages share: the arguments put into a translated text, and where the
// catalogues lie beside the program.
#include "base/messages/messages.h"

#include <system_error>

#ifndef KOTIR_LOCALE_FROM_BINDIR
#define KOTIR_LOCALE_FROM_BINDIR "../share/locale"
#endif
#ifndef KOTIR_MESSAGE_LANGUAGES
#define KOTIR_MESSAGE_LANGUAGES "ru"
#endif

namespace kotir {

namespace {

// A positional %N$s: N and the length of the whole directive, or N = 0 when there is none.
std::pair<size_t, size_t> Position(std::string_view rest) {
  size_t n = 0, i = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && n < 100) {
    n = n * 10 + static_cast<size_t>(rest[i] - '0');
    ++i;
  }
  if (n == 0 || i + 1 >= rest.size() || rest[i] != '$' || rest[i + 1] != 's') return {0, 0};
  return {n, i + 2};
}

bool HoldsCatalogue(const std::filesystem::path& folder) {
  std::string_view languages = KOTIR_MESSAGE_LANGUAGES;
  while (!languages.empty()) {
    const size_t space = languages.find(' ');
    const std::string_view language = languages.substr(0, space);
    languages.remove_prefix(space == std::string_view::npos ? languages.size() : space + 1);
    std::error_code ec;
    const std::string file = std::string(kMessageDomain) + ".mo";
    if (!language.empty() &&
        std::filesystem::is_regular_file(folder / language / "LC_MESSAGES" / file, ec)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Tr(const char* english, std::initializer_list<std::string_view> args) {
  const std::string_view text = Tr(english);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    size_t index = 0, length = 0;
    if (rest[0] == '%') {
      out += '%';
      i += 1;
      continue;
    }
    if (rest[0] == 's') {
      index = next++;
      length = 1;
    } else if (const auto [n, size] = Position(rest); n > 0) {
      index = n - 1;
      length = size;
    } else {
      out += '%';
      continue;
    }
    // The catalogues are checked against the sources, so a directive without its argument
    // is no case that arises; it shows nothing rather than something else.
    if (index < args.size()) out += *(args.begin() + index);
    i += length;
  }
  return out;
}

std::filesystem::path FindLocaleFolder(const std::filesystem::path& executable) {
  if (executable.empty()) return {};
  const std::filesystem::path folder = executable.parent_path();
  std::filesystem::path installed = (folder / KOTIR_LOCALE_FROM_BINDIR).lexically_normal();
  for (const std::filesystem::path& candidate : {installed, folder / "locale"}) {
    if (HoldsCatalogue(candidate)) return candidate;
  }
  return installed;
}

}  // namespace kotir
