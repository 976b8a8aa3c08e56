// Console services on top of a device.
#include "machine/seam/console.h"

#include "base/formats/cp866.h"
#include "machine/seam/program_end.h"

namespace kotir {

namespace {
// Services settle the quiet polls before they call the device, so it learns of the polls answered
// without it first. Key and line reads turn a break into Halt with code 255.
constexpr int kBreakExitCode = 255;
constexpr uint16_t kLowestTone_hz = 19;
}  // namespace

bool Console::PollDevice() {
  SettleQuietPolls();
  device_.PollKeys(keys_);
  if (keys_.Waiting()) return true;
  quiet_askable_ = true;
  return false;
}

uint8_t Console::ReadKey() {
  SettleQuietPolls();
  device_.BeforeKeyRead(keys_.bytes_read());
  while (!keys_.break_requested() && !keys_.HasByte()) device_.WaitKeys(keys_);
  // A break wins over keys still queued.
  if (keys_.break_requested()) Halt(kBreakExitCode);
  // After the 0 of an extended key, HasByte already holds, so the next call returns the scan code
  // without waiting.
  return keys_.ReadByte();
}

void Console::Sound(uint16_t freq_hz) {
  // A call with 18 leaves the current tone sounding, and so does 0; silence takes NoSound.
  if (freq_hz < kLowestTone_hz) return;
  SettleQuietPolls();
  device_.SetSpeaker(freq_hz);
}

void Console::NoSound() {
  SettleQuietPolls();
  device_.SetSpeaker(0);
}

void Console::Delay(uint16_t delay_ms) {
  if (delay_ms == 0) return;
  SettleQuietPolls();
  device_.Delay(delay_ms);
}

void Console::ClrScr() {
  SettleQuietPolls();
  device_.ClearText();
}

void Console::WriteLine(std::string_view cp866) {
  std::string line = Utf8FromCp866(cp866);
  line += '\n';
  SettleQuietPolls();
  device_.WriteText(line);
}

std::string Console::ReadLine(size_t max_length) {
  SettleQuietPolls();
  keys_.DiscardPendingScan();
  device_.BeforeLineRead(keys_.bytes_read());
  std::string utf8;
  if (!device_.ReadLine(utf8) || keys_.break_requested()) Halt(kBreakExitCode);
  std::string line = Cp866(utf8);
  // CP866 has one byte a character, so cutting after the conversion counts characters and splits
  // none.
  if (line.size() > max_length) line.resize(max_length);
  return line;
}

}  // namespace kotir
