// Recording over another device: every key as it reaches the program, and every poll that
// finds none, written down at once, so that a killed game loses at most its last key.
#include "record/recording_device.h"

#include "base/messages/messages.h"

namespace kotir {

bool RecordingDevice::Tap::Push(KeyEvent key) {
  // A key the full queue drops never reaches the program, so it is no key of the game's.
  if (!queue_.Push(key)) return false;
  writer_.Key(key);
  return true;
}

bool RecordingDevice::Tap::RequestBreak() {
  if (!queue_.RequestBreak()) return false;
  writer_.Break();
  return true;
}

void RecordingDevice::PollKeys(KeySink& keys) {
  // The picture changed since the last key (the ticker moved): the polls that led to it are
  // written before the device shows it, so that a game cut off now goes on from that picture.
  if (surface_ != nullptr && surface_->version() != written_version_) {
    written_version_ = surface_->version();
    writer_.Polls();
  }
  Tap tap(keys, writer_);
  inner().PollKeys(tap);
  ReportError();
  // Only a poll that finds the queue empty answers "no key"; the harness plays it as poll:N.
  if (!keys.Waiting()) writer_.IdlePoll();
}

void RecordingDevice::WaitKeys(KeySink& keys) {
  Tap tap(keys, writer_);
  inner().WaitKeys(tap);
  ReportError();
}

void RecordingDevice::Finish(int exit_code, int keys_read) {
  writer_.End();
  ReportError();
  inner().Finish(exit_code, keys_read);
}

void RecordingDevice::ReportError() {
  if (error_reported_ || writer_.error().empty() || !report_) return;
  report_("kotir: " + Tr("%s; the game goes on unrecorded", {writer_.error()}) + "\n");
  error_reported_ = true;
}

}  // namespace kotir
