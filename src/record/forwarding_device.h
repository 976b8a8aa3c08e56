// A device that passes every call on to another: the base of the devices that watch or steer
// a game on a real device.
#pragma once

#include "platform/device.h"

namespace kotir {

class ForwardingDevice : public Device {
 public:
  explicit ForwardingDevice(Device& inner) : inner_(inner) {}

  void Attach(const Surface& surface) override { inner_.Attach(surface); }
  void PollKeys(KeyQueue& keys) override { inner_.PollKeys(keys); }
  void WaitKeys(KeyQueue& keys) override { inner_.WaitKeys(keys); }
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
  void Finish(int exit_code, int keys_read) override { inner_.Finish(exit_code, keys_read); }

 protected:
  Device& inner() { return inner_; }

 private:
  Device& inner_;
};

// Moves every key and the break from `from` into `to`, as the device would have put them there;
// calls on_key for each key `to` takes in (a full queue drops keys, as the BIOS does) and
// on_break when the break passes. `from` is left empty.
template <typename OnKey, typename OnBreak>
void MoveKeys(KeyQueue& from, KeyQueue& to, OnKey on_key, OnBreak on_break) {
  // On every key poll, nearly always with nothing to move: an empty queue is left as it is
  // rather than made afresh.
  if (!from.HasByte() && !from.break_requested()) return;
  while (from.HasByte()) {
    KeyEvent key;
    key.ascii = from.ReadByte();
    if (key.ascii == 0 && from.HasByte()) key.scan = from.ReadByte();
    const size_t before = to.waiting_keys();
    to.Push(key);
    if (to.waiting_keys() > before) on_key(key);
  }
  if (from.break_requested() && !to.break_requested()) {
    to.RequestBreak();
    on_break();
  }
  from = KeyQueue{};
}

}  // namespace kotir
