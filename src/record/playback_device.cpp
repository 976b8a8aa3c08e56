// Replaying over another device: the script's steps fed to the program's queue as it polls or
// waits, the player's own presses read aside to speed the replay up or take the game over.
#include "record/playback_device.h"

namespace kotir {

namespace {
constexpr uint8_t kEsc = 27;
}  // namespace

void PlaybackDevice::PollKeys(KeyQueue& keys) {
  if (handed_over_) return inner().PollKeys(keys);
  // A sped-up replay looks at the real device less often: its polls keep the recorded pace.
  if (idle_polls_++ % static_cast<uint64_t>(speed_) == 0) {
    inner().PollKeys(player_);
    Steer(keys);
  }
  if (handed_over_) return inner().PollKeys(keys);
  Feed(keys, false);
}

void PlaybackDevice::WaitKeys(KeyQueue& keys) {
  if (handed_over_) return inner().WaitKeys(keys);
  if (!keys.HasByte() && !keys.break_requested()) {
    Delay(kWaitPause_ms);
    inner().PollKeys(player_);
    Steer(keys);
  }
  if (handed_over_) return inner().WaitKeys(keys);
  Feed(keys, true);
}

void PlaybackDevice::Delay(uint32_t delay_ms) {
  if (speed_ == 1 || handed_over_) return inner().Delay(delay_ms);
  const uint32_t owed = delay_left_over_ + delay_ms;
  delay_left_over_ = owed % static_cast<uint32_t>(speed_);
  if (owed >= static_cast<uint32_t>(speed_)) inner().Delay(owed / static_cast<uint32_t>(speed_));
}

void PlaybackDevice::Steer(KeyQueue& keys) {
  if (player_.break_requested()) keys.RequestBreak();
  while (player_.HasByte()) {
    const uint8_t byte = player_.ReadByte();
    if (byte == 0 && player_.HasByte()) {
      player_.ReadByte();
    } else if (byte == kEsc) {
      HandOver();
    }
    if (!handed_over_ && speed_ < kMaxSpeed) speed_ *= 2;
  }
  player_ = KeyQueue{};
}

void PlaybackDevice::Feed(KeyQueue& keys, bool blocking) {
  if (keys.HasByte() || keys.break_requested()) return;
  for (;;) {
    switch (script_player_.Step(script_, keys, blocking)) {
      case ScriptPlayer::Outcome::kKeyGiven:
      case ScriptPlayer::Outcome::kNothingYet:
        return;
      case ScriptPlayer::Outcome::kShot:
        break;  // a window replay takes no screenshots
      case ScriptPlayer::Outcome::kEnd:
        HandOver();
        if (blocking) inner().WaitKeys(keys);
        return;
    }
  }
}

}  // namespace kotir
