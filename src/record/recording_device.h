// Records a game played on another device: the keys as they reach the program, and the polls
// that found none, so that the harness can give the program the very same key reads.
#pragma once

#include <functional>
#include <string_view>

#include "machine/seam/forwarding_device.h"
#include "machine/seam/surface.h"
#include "record/recording.h"

namespace kotir {

class RecordingDevice : public ForwardingDevice {
 public:
  // A line to `report` (if any) says once that the recording could not be written on. The
  // time of day the program reads must be the one in the recording's header.
  using Report = std::function<void(std::string_view line)>;
  RecordingDevice(Device& inner, RecordingWriter& writer, Report report)
      : ForwardingDevice(inner), writer_(writer), report_(std::move(report)) {}

  void Attach(const Surface& surface) override {
    surface_ = &surface;
    ForwardingDevice::Attach(surface);
  }
  void PollKeys(KeySink& keys) override;
  void WaitKeys(KeySink& keys) override;
  // A poll the console answered found no key, as the harness will play it.
  void QuietPollsTaken(uint32_t polls) override {
    writer_.IdlePoll(polls);
    inner().QuietPollsTaken(polls);
  }
  void Finish(int exit_code, int keys_read) override;

 private:
  // Stands between the inner device and the console's queue, so that each key the queue
  // takes is written down on its way to the program.
  class Tap final : public KeySink {
   public:
    Tap(KeySink& queue, RecordingWriter& writer) : queue_(queue), writer_(writer) {}
    bool Push(KeyEvent key) override;
    bool RequestBreak() override;
    bool Waiting() const override { return queue_.Waiting(); }
    int keys_read() const override { return queue_.keys_read(); }

   private:
    KeySink& queue_;
    RecordingWriter& writer_;
  };

  void ReportError();

  RecordingWriter& writer_;
  const Surface* surface_ = nullptr;
  uint64_t written_version_ = 0;  // of the picture, when the polls before it were written
  Report report_;
  bool error_reported_ = false;
};

}  // namespace kotir
