// Length-bounded texts: assigning or growing one past its maximum cuts it, as the game's
// fixed-size strings always did. Characters are CP866 bytes; positions count from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kotir {

template <size_t MaxLength>
class BoundedText {
 public:
  static constexpr size_t kMaxLength = MaxLength;

  BoundedText() = default;
  BoundedText(std::string_view text) { assign(text); }  // NOLINT: texts convert like strings
  BoundedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // Position 1 is the first character.
  char at(size_t pos) const { return text_.at(pos - 1); }
  // Deletes the character at pos; nothing when the text is shorter.
  void Delete(size_t pos) {
    if (pos >= 1 && pos <= text_.size()) text_.erase(pos - 1, 1);
  }
  // Inserts before pos, or appends when the text is shorter than pos; then cuts.
  void Insert(size_t pos, char c) {
    if (pos < 1) pos = 1;
    if (pos > text_.size()) {
      text_ += c;
    } else {
      text_.insert(pos - 1, 1, c);
    }
    Cut();
  }
  void Append(std::string_view more) {
    text_ += more;
    Cut();
  }
  friend bool operator==(const BoundedText& a, std::string_view b) { return a.text_ == b; }

 private:
  // Built apart and moved in: GCC 12 at -O3 cannot rule out that the text overlaps the string
  // it replaces and warns of an overlapping copy (-Wrestrict) on the in-place assign; a string
  // of its own cannot overlap, and the text may even view this very string.
  void assign(std::string_view text) { text_ = std::string(text.substr(0, MaxLength)); }
  void Cut() {
    if (text_.size() > MaxLength) text_.resize(MaxLength);
  }
  std::string text_;
};

}  // namespace kotir
