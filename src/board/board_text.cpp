// Names checked, texts escaped.
#include "board/board_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/formats/utf8.h"

namespace kotir {

namespace {

// The code point at `at`, moving past it; none, staying, for a byte that starts no valid UTF-8
// sequence (an overlong form, a surrogate, past U+10FFFF, a cut sequence).
std::optional<uint32_t> NextCodePoint(std::string_view text, size_t& at) {
  const Utf8Char c = DecodeUtf8(text.substr(at));
  if (!c.code_point) return std::nullopt;
  at += c.length;
  return static_cast<uint32_t>(*c.code_point);
}

bool IsControl(uint32_t point) { return point < 0x20 || (point >= 0x7f && point < 0xa0); }

// The marks and embeddings that reorder the text around them.
bool IsBidiControl(uint32_t point) {
  return point == 0x200e || point == 0x200f || point == 0x061c ||
         (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

void AppendEscape(std::string& out, uint32_t point) {
  char hex[16];
  if (point < 0x10000) {
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(point));
    out += hex;
    return;
  }
  const uint32_t v = point - 0x10000;
  std::snprintf(hex, sizeof hex, "\\u%04x\\u%04x", static_cast<unsigned>(0xd800 + (v >> 10)),
                static_cast<unsigned>(0xdc00 + (v & 0x3ff)));
  out += hex;
}

}  // namespace

// An empty result means the name is accepted; otherwise the first fault met is the answer. Length
// is counted in code points, so a two-byte Cyrillic letter counts once. Bidirectional marks pass,
// and are left to the code that writes the name out.
std::string NameRefusal(std::string_view name) {
  if (name.empty()) return "a name is needed";
  size_t chars = 0;
  for (size_t at = 0; at < name.size();) {
    const std::optional<uint32_t> point = NextCodePoint(name, at);
    if (!point) return "the name is not valid UTF-8";
    if (IsControl(*point)) return "the name holds a control character";
    // Counted before comparing, so a name of exactly kMaxNameChars passes.
    if (++chars > kMaxNameChars) return "the name is longer than 24 characters";
  }
  return "";
}

// The result carries its own quotes, so callers join it into JSON as it is.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const std::optional<uint32_t> point = NextCodePoint(text, at);
    if (!point) {
      // Never met in what the board keeps (names are checked); shown as the replacement.
      out += "\\ufffd";
      // NextCodePoint does not move on a bad byte; without this step the loop would never end.
      at = start + 1;
      continue;
    }
    // In these cases `continue` goes on to the next character, while `break` only leaves the
    // switch for the checks below it.
    switch (*point) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\t':
        out += "\\t";
        continue;
      // JSON allows these three bare; escaped, they cannot form a tag or an entity if the JSON is
      // placed inside HTML.
      case '<':
      case '>':
      case '&':
        AppendEscape(out, *point);
        continue;
      default:
        break;
    }
    // JSON itself demands escapes only below U+0020. U+2028 and U+2029 are line ends to older
    // JavaScript parsers.
    if (IsControl(*point) || IsBidiControl(*point) || *point == 0x2028 || *point == 0x2029) {
      AppendEscape(out, *point);
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out + "\"";
}

// Both kinds of quote are escaped, so the result fits a quoted attribute as well as element text;
// DayPage uses it for both.
std::string HtmlText(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const std::optional<uint32_t> point = NextCodePoint(text, at);
    if (!point) {
      out += "&#xfffd;";
      at = start + 1;
      continue;
    }
    switch (*point) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      default:
        break;
    }
    // Unlike JsonString, this leaves bidirectional marks as they are, so the caller has to isolate
    // them, as DayPage does with bdi. A newline becomes "&#xa;".
    if (IsControl(*point)) {
      char ref[16];
      std::snprintf(ref, sizeof ref, "&#x%x;", static_cast<unsigned>(*point));
      out += ref;
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace kotir
