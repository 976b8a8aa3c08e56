// Records a game played on another device: the keys as they reach the program, and the polls
// that found none, so that the harness can give the program the very same key reads.
#pragma once

#include <iosfwd>

#include "record/forwarding_device.h"
#include "record/recording.h"

namespace kotir {

class RecordingDevice : public ForwardingDevice {
 public:
  // `time` is the time of day the program reads, the one in the recording's header.
  // `errors` hears once of a recording that could not be written on.
  RecordingDevice(Device& inner, RecordingWriter& writer, TimeOfDay time, std::ostream* errors)
      : ForwardingDevice(inner), writer_(writer), time_(time), errors_(errors) {}

  void PollKeys(KeyQueue& keys) override;
  void WaitKeys(KeyQueue& keys) override;
  TimeOfDay ReadTimeOfDay() override { return time_; }
  void Finish(int exit_code, int keys_read) override;

 private:
  void Take(KeyQueue& keys);
  void ReportError();

  RecordingWriter& writer_;
  TimeOfDay time_;
  std::ostream* errors_;
  // The inner device delivers here, so that each key is seen on its way to the program.
  KeyQueue arrived_;
  bool error_reported_ = false;
};

}  // namespace kotir
