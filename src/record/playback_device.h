// Replays a recording on another device at the pace it was played: the recorded keys and empty
// polls go to the program, while the player's own presses steer the replay (any key doubles
// its speed, Esc hands the game to the player from that point on). A game played on is
// replayed at once instead: no wait, no tone and no look at the device until the recording's
// end, where the player takes over the state it reached.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/seam/forwarding_device.h"
#include "script/key_script.h"

namespace kotir {

class PlaybackDevice : public ForwardingDevice {
 public:
  static constexpr int kMaxSpeed = 64;
  // A key the program waited for, with no polls to give the pace, comes after this pause.
  static constexpr uint32_t kWaitPause_ms = 400;

  // The program must read the recording's own time of day.
  PlaybackDevice(Device& inner, std::vector<ScriptStep> script, int speed = 1)
      : ForwardingDevice(inner), script_(std::move(script)), speed_(speed) {}
  struct AtOnce {};
  PlaybackDevice(Device& inner, std::vector<ScriptStep> script, AtOnce /*at_once*/)
      : ForwardingDevice(inner), script_(std::move(script)), at_once_(true) {}

  void PollKeys(KeySink& keys) override;
  void WaitKeys(KeySink& keys) override;
  // Every recorded poll is the recording's to answer until the player takes over; played at
  // once, the recorded empty polls are let go to the console in one piece.
  uint32_t QuietPolls(uint32_t wanted) override;
  void QuietPollsTaken(uint32_t polls) override;
  void SetSpeaker(uint16_t freq_hz) override;
  void Delay(uint32_t delay_ms) override;

  bool replaying() const { return !handed_over_; }
  bool at_once() const { return at_once_; }
  int speed() const { return speed_; }

 private:
  // Takes the player's presses while the recording plays: Esc hands over, other keys speed
  // up, a break (the window closed) goes on to the program.
  class Steering final : public KeySink {
   public:
    Steering(PlaybackDevice& playback, KeySink& queue) : playback_(playback), queue_(queue) {}
    bool Push(KeyEvent key) override;
    bool RequestBreak() override {
      broke_ = true;
      return queue_.RequestBreak();
    }
    // As a queue of the player's own, empty at each look.
    bool Waiting() const override { return presses_ > 0 || broke_; }
    int keys_read() const override { return queue_.keys_read(); }

   private:
    PlaybackDevice& playback_;
    KeySink& queue_;
    size_t presses_ = 0;
    bool broke_ = false;
  };

  // The player's presses since the last look.
  void Steer(KeySink& keys);
  // The next recorded key into `keys` when it is empty; a poll finds nothing while the
  // recording says so. At the recording's end the player takes over.
  void Feed(KeySink& keys, bool blocking);
  void HandOver();

  std::vector<ScriptStep> script_;
  ScriptPlayer script_player_;
  bool handed_over_ = false;
  int speed_ = 1;
  bool at_once_ = false;
  uint16_t speaker_hz_ = 0;  // as the program last set it, unheard while replayed at once
  uint64_t idle_polls_ = 0;
  uint32_t delay_left_over_ = 0;  // what a sped-up replay owes of delays shorter than a step
};

}  // namespace kotir
