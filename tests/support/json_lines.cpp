// The JSON reader: recursive descent over one value, enough for the harness's log.
#include "support/json_lines.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace kotir::testing {

namespace {

// Turns JSON text into a tree of Json values and looks members up in it. Document() reads one
// value through Value(), which picks the kind from the next character and calls itself for what is
// nested; pos_ is the one cursor the methods move, and Fail() puts it into the exception that ends
// a bad parse. ReadJsonLines() gives each non-empty line a Parser of its own through ParseJson().
// Lookups walk the members in the order they were read.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json Document() {
    Json value = Value();
    SkipSpace();
    // Only blanks may follow the value: "1 2" reads 1, stops at the 2 and throws.
    if (pos_ != text_.size()) Fail("trailing text");
    return value;
  }

 private:
  [[noreturn]] void Fail(const char* why) {
    throw std::runtime_error(std::string("bad JSON: ") + why + " at " + std::to_string(pos_));
  }
  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  // Skips blanks but leaves the character unread, so callers must step over it themselves. Strings
  // and numbers look at text_ directly instead, since a blank counts there.
  char Peek() {
    SkipSpace();
    if (pos_ >= text_.size()) Fail("unexpected end");
    return text_[pos_];
  }
  void Expect(char c) {
    if (Peek() != c) Fail("unexpected character");
    ++pos_;
  }
  bool Literal(std::string_view word) {
    // substr cuts at the end of the text, so "tru" compares unequal, and pos_ stays put for the
    // next attempt.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Json Value() {
    Json value;
    const char c = Peek();
    if (c == '{') {
      value.kind = Json::Kind::Object;
      ++pos_;
      if (Peek() == '}') {
        ++pos_;
        return value;
      }
      for (;;) {
        Json name = String();
        Expect(':');
        // Members are added without a search, so a repeated name is kept twice and lookups find
        // the first.
        value.members.push_back({std::move(name.text), Value()});
        if (Peek() == '}') break;
        Expect(',');
      }
      ++pos_;
    } else if (c == '[') {
      value.kind = Json::Kind::Array;
      ++pos_;
      if (Peek() == ']') {
        ++pos_;
        return value;
      }
      for (;;) {
        // A comma must be followed by a value: in "[1,]" the ']' reaches Number(), which fails on
        // it.
        value.items.push_back(Value());
        if (Peek() == ']') break;
        Expect(',');
      }
      ++pos_;
    } else if (c == '"') {
      value = String();
    } else if (Literal("true")) {
      value.kind = Json::Kind::Bool;
      value.number = 1;
    } else if (Literal("false")) {
      value.kind = Json::Kind::Bool;
    } else if (Literal("null")) {
    } else {
      value.kind = Json::Kind::Number;
      value.number = Number();
    }
    return value;
  }

  // JSON's number grammar, checked before the text is converted.
  double Number() {
    const size_t start = pos_;
    if (Next('-')) ++pos_;
    // A leading zero stands alone: "01" reads as 0 and the caller trips over the 1.
    if (Next('0')) {
      ++pos_;
    } else if (!Digits()) {
      Fail("bad number");
    }
    if (Next('.')) {
      ++pos_;
      if (!Digits()) Fail("bad number");
    }
    if (Next('e') || Next('E')) {
      ++pos_;
      if (Next('+') || Next('-')) ++pos_;
      if (!Digits()) Fail("bad number");
    }
    double number = 0;
    const char* last = text_.data() + pos_;
    const auto result = std::from_chars(text_.data() + start, last, number);
    // The grammar has passed by now, so what fails here is the range, as with 1e999.
    if (result.ec != std::errc() || result.ptr != last) Fail("bad number");
    return number;
  }
  bool Digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }
  bool Next(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  uint32_t Hex4() {
    if (pos_ + 4 > text_.size()) Fail("open escape");
    unsigned code = 0;
    const char* last = text_.data() + pos_ + 4;
    const auto result = std::from_chars(text_.data() + pos_, last, code, 16);
    // from_chars stops at the first character that is no hex digit, so "12g4" ends short of last.
    if (result.ec != std::errc() || result.ptr != last) Fail("a bad \\u escape");
    pos_ += 4;
    return code;
  }
  // Surrogates must be gone before this; String() joins or refuses them. U+042F takes two bytes:
  // 0xc0 | 0x10 is 0xd0, and 0x80 | 0x2f is 0xaf.
  static void AppendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xc0 | code >> 6);
      text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      text += static_cast<char>(0xe0 | code >> 12);
      text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
      text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      text += static_cast<char>(0xf0 | code >> 18);
      text += static_cast<char>(0x80 | (code >> 12 & 0x3f));
      text += static_cast<char>(0x80 | (code >> 6 & 0x3f));
      text += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  // Every escape of JSON.
  Json String() {
    Expect('"');
    Json value;
    value.kind = Json::Kind::String;
    for (;;) {
      if (pos_ >= text_.size()) Fail("open string");
      const char c = text_[pos_++];
      if (c == '"') break;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
      // count as below 0x20.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        value.text += c;
        continue;
      }
      if (pos_ >= text_.size()) Fail("open escape");
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          value.text += '\n';
          break;
        case 'r':
          value.text += '\r';
          break;
        case 't':
          value.text += '\t';
          break;
        case 'b':
          value.text += '\b';
          break;
        case 'f':
          value.text += '\f';
          break;
        case '"':
        case '\\':
        case '/':
          value.text += e;
          break;
        case 'u': {
          uint32_t code = Hex4();
          // A pair of surrogates is one character beyond the first plane (the board's names).
          if (code >= 0xd800 && code < 0xdc00) {
            if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
              Fail("a lone surrogate");
            }
            pos_ += 2;
            const uint32_t low = Hex4();
            if (low < 0xdc00 || low > 0xdfff) Fail("a lone surrogate");
            // Each half carries ten bits: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          } else if (code >= 0xdc00 && code <= 0xdfff) {
            Fail("a lone surrogate");
          }
          AppendUtf8(value.text, code);
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
    return value;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool Json::has(std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return true;
  }
  return false;
}

// The reference points into this value's members and dies with them.
const Json& Json::operator[](std::string_view name) const {
  for (const auto& member : members) {
    if (member.first == name) return member.second;
  }
  throw std::out_of_range("no JSON member " + std::string(name));
}

Json ParseJson(std::string_view text) { return Parser(text).Document(); }

std::vector<Json> ReadJsonLines(const std::string& path) {
  std::vector<Json> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // A bad line throws out of the loop, and the lines read before it are lost. A line of a lone
    // '\r' is not empty and fails too, though a '\r' after a value is skipped as a blank.
    if (!line.empty()) lines.push_back(ParseJson(line));
  }
  return lines;
}

}  // namespace kotir::testing
