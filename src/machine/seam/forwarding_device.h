// A device that passes every call on to another: the base of the devices that watch or steer
// a game on a real device.
#pragma once

#include "machine/seam/device.h"

namespace kotir {

// Hands each Device call on with its arguments and result unchanged, so a subclass overrides just
// the calls it watches or alters. Methods that have a default body in Device are forwarded too;
// otherwise that default would answer and the wrapped device would not hear of the call.
class ForwardingDevice : public Device {
 public:
  // Keeps a reference without owning it: the wrapped device must outlive this one.
  explicit ForwardingDevice(Device& inner) : inner_(inner) {}

  void Attach(const Surface& surface) override { inner_.Attach(surface); }
  bool WantsPictures() override { return inner_.WantsPictures(); }
  void PollKeys(KeySink& keys) override { inner_.PollKeys(keys); }
  void WaitKeys(KeySink& keys) override { inner_.WaitKeys(keys); }
  // Device's default of 0 would send each KeyPressed back to PollKeys, whatever the wrapped device
  // could promise.
  uint32_t QuietPolls(uint32_t wanted) override { return inner_.QuietPolls(wanted); }
  void QuietPollsTaken(uint32_t polls) override { inner_.QuietPollsTaken(polls); }
  void SetSpeaker(uint16_t freq_hz) override { inner_.SetSpeaker(freq_hz); }
  void Delay(uint32_t delay_ms) override { inner_.Delay(delay_ms); }
  TimeOfDay ReadTimeOfDay() override { return inner_.ReadTimeOfDay(); }
  bool HasDisplay() override { return inner_.HasDisplay(); }
  int OpenGraphics(const std::string& driver_path) override {
    return inner_.OpenGraphics(driver_path);
  }
  void SetVideoMode(VideoMode mode) override { inner_.SetVideoMode(mode); }
  void WriteText(std::string_view utf8) override { inner_.WriteText(utf8); }
  bool ReadLine(std::string& utf8) override { return inner_.ReadLine(utf8); }
  void ClearText() override { inner_.ClearText(); }
  void BeforeKeyRead(int keys_read) override { inner_.BeforeKeyRead(keys_read); }
  void BeforeLineRead(int keys_read) override { inner_.BeforeLineRead(keys_read); }
  void GameEnded(int keys_read) override { inner_.GameEnded(keys_read); }
  void Finish(int exit_code, int keys_read) override { inner_.Finish(exit_code, keys_read); }

 protected:
  // Lets a subclass's override pass its call on, as inner_ itself is private.
  Device& inner() { return inner_; }

 private:
  Device& inner_;
};

}  // namespace kotir
