// Recording over another device: every key as it reaches the program, and every poll that
// finds none, written down at once, so that a killed game loses at most its last key.
#include "record/recording_device.h"

#include <ostream>

#include "platform/messages.h"

namespace kotir {

void RecordingDevice::PollKeys(KeyQueue& keys) {
  inner().PollKeys(arrived_);
  Take(keys);
  // Only a poll that finds the queue empty answers "no key"; the harness plays it as poll:N.
  if (!keys.HasByte() && !keys.break_requested()) writer_.IdlePoll();
}

void RecordingDevice::WaitKeys(KeyQueue& keys) {
  inner().WaitKeys(arrived_);
  Take(keys);
}

void RecordingDevice::Take(KeyQueue& keys) {
  MoveKeys(
      arrived_, keys, [this](KeyEvent key) { writer_.Key(key); }, [this] { writer_.Break(); });
  ReportError();
}

void RecordingDevice::Finish(int exit_code, int keys_read) {
  writer_.End();
  ReportError();
  inner().Finish(exit_code, keys_read);
}

void RecordingDevice::ReportError() {
  if (error_reported_ || writer_.error().empty() || errors_ == nullptr) return;
  *errors_ << "kotir: " << Tr("%s; the game goes on unrecorded", {writer_.error()}) << '\n';
  error_reported_ = true;
}

}  // namespace kotir
