// Outside bytes (file names, a file's tokens and fields) made safe to show on a terminal, so
// that a file can neither send a control sequence through a message nor flood it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kotir {

// The longest outside token a message shows before cutting it.
inline constexpr size_t kMaxShownChars = 64;

// `text` with every character a terminal acts on escaped: control bytes (C0 and DEL) and bytes
// that are no UTF-8 as \xNN, the C1 controls and the bidirectional controls as \uNNNN. Any
// other character, Cyrillic among them, stays itself. Longer than `max_chars` characters, the
// text is cut there and ends in "…".
std::string Printable(std::string_view text, size_t max_chars = std::string_view::npos);

}  // namespace kotir
