// The two-byte protocol of the BIOS keyboard buffer.
#include "machine/seam/keyboard.h"

#include <cctype>
#include <cstring>

namespace kotir {

uint8_t AltScanCode(char c) {
  static constexpr char kRows[] = "qwertyuiop\0asdfghjkl\0zxcvbnm";
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= '1' && lower <= '9') return static_cast<uint8_t>(120 + (lower - '1'));
  if (lower == '0') return 129;
  if (lower < 'a' || lower > 'z') return 0;
  // Letters are numbered by their place on the keyboard: Q is 16, A is 30, Z is 44.
  static constexpr uint8_t kRowStart[] = {16, 30, 44};
  const char* row = kRows;
  for (uint8_t start : kRowStart) {
    const char* hit = std::strchr(row, lower);
    if (hit != nullptr) return static_cast<uint8_t>(start + (hit - row));
    row += std::strlen(row) + 1;
  }
  return 0;
}

bool KeyQueue::Push(KeyEvent key) {
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

uint8_t KeyQueue::ReadByte() {
  ++bytes_read_;
  if (pending_scan_ != 0) {
    const uint8_t scan = pending_scan_;
    pending_scan_ = 0;
    return scan;
  }
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  if (key.ascii == 0) pending_scan_ = key.scan;
  return key.ascii;
}

}  // namespace kotir
