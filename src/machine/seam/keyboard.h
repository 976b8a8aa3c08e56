// The keyboard buffer as a PC BIOS keeps it: each key is a character code and a scan code,
// and an extended key (character code 0) reads as two bytes, 0 and then its scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace kotir {

struct KeyEvent {
  uint8_t ascii = 0;  // 0 for an extended key
  uint8_t scan = 0;
};

// BIOS scan codes of the extended keys the devices deliver.
namespace scan {
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66,
                         F9 = 67, F10 = 68;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                         PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan

// Scan code of Alt with a letter or a digit, 0 for any other character.
uint8_t AltScanCode(char letter_or_digit);

// Where a device hands the keys it gathers: the console's one queue. A device, and every
// wrapper around it, sees key events here, never the bytes the program reads.
class KeySink {
 public:
  // A key arrives; false when the queue is full and drops it, as the BIOS does.
  virtual bool Push(KeyEvent key) = 0;
  // Ctrl-Break, or what acts as it; false when one is already waiting.
  virtual bool RequestBreak() = 0;
  // A key, the second byte of an extended key, or a break waits for the program.
  virtual bool Waiting() const = 0;
  // How many key reads have returned so far.
  virtual int keys_read() const = 0;

 protected:
  KeySink() = default;
  KeySink(const KeySink&) = default;
  KeySink& operator=(const KeySink&) = default;
  ~KeySink() = default;
};

class KeyQueue final : public KeySink {
 public:
  // Like the BIOS buffer: keys beyond this many waiting are dropped.
  static constexpr size_t kCapacity = 15;

  bool Push(KeyEvent key) override;
  // A key, or the second byte of an extended key, is waiting.
  bool HasByte() const { return pending_scan_ != 0 || !keys_.empty(); }
  // Precondition HasByte(). Returns the character code, or 0 and leaves the scan code waiting.
  uint8_t ReadByte();
  // Console line input drops a scan code left waiting by a one-byte read.
  void DiscardPendingScan() { pending_scan_ = 0; }
  size_t waiting_keys() const { return keys_.size(); }
  // How many bytes ReadByte has given: the program's count of key reads.
  int bytes_read() const { return bytes_read_; }

  // Ctrl-Break and everything that acts as it.
  bool RequestBreak() override {
    const bool first = !break_requested_;
    break_requested_ = true;
    return first;
  }
  bool break_requested() const { return break_requested_; }

  bool Waiting() const override { return HasByte() || break_requested_; }
  int keys_read() const override { return bytes_read_; }

 private:
  std::deque<KeyEvent> keys_;
  uint8_t pending_scan_ = 0;
  bool break_requested_ = false;
  int bytes_read_ = 0;
};

}  // namespace kotir
