// What every reader's fuzzer holds its messages to: nothing in them acts on a terminal (no C0
// control but the newline, no DEL, no C1 or bidirectional control, only UTF-8), and they stay
// short whatever the input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace kotir::fuzz {

inline void CheckPrintable(std::string_view text, bool newlines_allowed = false) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((byte < 0x20 && !(newlines_allowed && byte == '\n')) || byte == 0x7F) std::abort();
    if (byte < 0x80) continue;
    // Only whole UTF-8 sequences of at most four bytes, none a C1 or a bidirectional control.
    size_t length = (byte & 0xE0) == 0xC0   ? 2
                    : (byte & 0xF0) == 0xE0 ? 3
                    : (byte & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) std::abort();
    char32_t cp = byte & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) std::abort();
      cp = (cp << 6) | (next & 0x3F);
    }
    if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
        (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) {
      std::abort();
    }
    i += length - 1;
  }
}

inline void CheckMessage(std::string_view message) {
  CheckPrintable(message);
  if (message.size() > 1000) std::abort();
}

}  // namespace kotir::fuzz
