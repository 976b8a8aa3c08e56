// Length-bounded texts: assigning or growing one past its maximum cuts it, as the game's
// fixed-size strings always did. Characters are CP866 bytes; positions count from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kotir {

template <size_t MaxLength>
class BoundedText {
 public:
  static constexpr size_t kMaxLength = MaxLength;

  // Kept in place, with no heap behind it, so that the game's state can be initialised as a
  // constant: it is one a thread, and a constant one costs nothing at each reach.
  constexpr BoundedText() = default;
  BoundedText(std::string_view text) { assign(text); }  // NOLINT: texts convert like strings
  BoundedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Position 1 is the first character.
  char at(size_t pos) const { return view().at(pos - 1); }
  // Deletes the character at pos; nothing when the text is shorter.
  void Delete(size_t pos) {
    if (pos < 1 || pos > size_) return;
    Move(chars_.data() + pos - 1, chars_.data() + pos, size_ - pos);
    --size_;
  }
  // Inserts before pos, or appends when the text is shorter than pos; then cuts.
  void Insert(size_t pos, char c) {
    const size_t at = std::clamp<size_t>(pos, 1, size_ + 1) - 1;
    if (at >= MaxLength) return;  // the character would be cut at once
    const size_t new_size = std::min(size_ + 1, MaxLength);
    Move(chars_.data() + at + 1, chars_.data() + at, new_size - 1 - at);
    chars_[at] = c;
    size_ = new_size;
  }
  void Append(std::string_view more) {
    const size_t added = std::min(more.size(), MaxLength - size_);
    Move(chars_.data() + size_, more.data(), added);
    size_ += added;
  }
  friend bool operator==(const BoundedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::string_view view() const { return {chars_.data(), size_}; }
  // memmove, as a text given may view this very one; none at all for nothing, as an empty
  // view's null pointer is no argument for memmove.
  static void Move(char* to, const char* from, size_t count) {
    if (count != 0) std::memmove(to, from, count);
  }
  void assign(std::string_view text) {
    size_ = std::min(text.size(), MaxLength);
    Move(chars_.data(), text.data(), size_);
  }
  std::array<char, MaxLength> chars_{};
  size_t size_ = 0;
};

}  // namespace kotir
