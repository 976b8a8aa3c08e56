// The board's texts: a player's name checked as it comes, and any text made safe for the JSON
// and the HTML it is shown in. Names are free text, not accounts: anyone may send any name.
#pragma once

#include <string>
#include <string_view>

namespace kotir {

inline constexpr size_t kMaxNameChars = 24;

// Empty when `name` will do: valid UTF-8, 1 to kMaxNameChars characters, none of them a
// control character (C0, DEL, C1), so that a name is a line of text. Otherwise why not.
std::string NameRefusal(std::string_view name);

// `text` (UTF-8) as a JSON string, quotes included. Beyond the quote, the backslash and the
// controls, <, >, &, the line and paragraph separators and the bidirectional controls are
// escaped too, so that the text stays inert wherever a page puts it.
std::string JsonString(std::string_view text);

// `text` as HTML element content or an attribute's value.
std::string HtmlText(std::string_view text);

}  // namespace kotir
