// The console services of the game: keyboard, speaker, millisecond waits and console text.
// Device-independent: the device only gathers keys, keeps time and carries the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/seam/device.h"
#include "machine/seam/keyboard.h"

namespace kotir {

class Console {
 public:
  explicit Console(Device& device) : device_(device) {}

  // True while a key, or the second byte of an extended key, is waiting (or a break is).
  // Never waits and consumes nothing.
  bool KeyPressed() {
    if (quiet_left_ != 0 || (quiet_askable_ && AskQuietPolls(Device::kPollsOneByOne) != 0)) {
      --quiet_left_;
      ++quiet_taken_;
      return false;
    }
    return PollDevice();
  }
  // Up to `most` polls at once, each finding no key, as many KeyPressed calls would: the polls
  // the device said no key can come in (see Device::QuietPolls). Returns how many were taken.
  // The device is told `most`, and may wait while those polls fall due.
  uint32_t TakeQuietPolls(uint32_t most) {
    if (most == 0) return 0;
    if (quiet_left_ == 0 && quiet_askable_) AskQuietPolls(most);
    const uint32_t taken = most < quiet_left_ ? most : quiet_left_;
    quiet_left_ -= taken;
    quiet_taken_ += taken;
    return taken;
  }
  // Waits for a key; an extended key gives 0 and then its scan code. A pending Ctrl-Break
  // ends the program here with exit code 255.
  uint8_t ReadKey();

  // A continuous tone; below 19 Hz the call does nothing.
  void Sound(uint16_t freq_hz);
  void NoSound();
  void Delay(uint16_t delay_ms);

  // Blanks the text screen (the terminal, when the output is one).
  void ClrScr();
  // Where console text goes on the original machine; ours always writes to the terminal.
  bool ConsoleDirectVideo = true;

  // The game shows its results: the run may keep them.
  void GameEnded() {
    SettleQuietPolls();
    device_.GameEnded(keys_.bytes_read());
  }

  // One line of console output; the text is CP866.
  void WriteLine(std::string_view cp866 = {});
  // One line of console input, CP866, cut to max_length characters. Drops a scan code left
  // waiting by a one-byte key read. The end of the input acts as Ctrl-Break.
  std::string ReadLine(size_t max_length);

  // How many ReadKey calls have returned so far.
  int keys_read() const { return keys_.bytes_read(); }
  const KeyQueue& keys() const { return keys_; }

  // The device learns of the polls answered without it (see Device::QuietPolls); every call of
  // the device's goes after this.
  void SettleQuietPolls() {
    quiet_left_ = 0;
    quiet_askable_ = false;
    if (quiet_taken_ == 0) return;
    device_.QuietPollsTaken(quiet_taken_);
    quiet_taken_ = 0;
  }

 private:
  bool PollDevice();
  // Asked only once the game says how many polls it would take, so that the device knows.
  uint32_t AskQuietPolls(uint32_t wanted) {
    quiet_askable_ = false;
    quiet_left_ = device_.QuietPolls(wanted);
    return quiet_left_;
  }

  Device& device_;
  KeyQueue keys_;
  uint32_t quiet_left_ = 0;     // polls still to be answered "no key" without the device
  uint32_t quiet_taken_ = 0;    // answered so, the device not told yet
  bool quiet_askable_ = false;  // the device's last poll found nothing: QuietPolls may follow
};

}  // namespace kotir
