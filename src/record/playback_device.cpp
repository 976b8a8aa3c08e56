// Replaying over another device: the script's steps fed to the program's queue as it polls or
// waits, the player's own presses read aside to speed the replay up or take the game over.
#include "record/playback_device.h"

namespace kotir {

namespace {
constexpr uint8_t kEsc = 27;
}  // namespace

bool PlaybackDevice::Steering::Push(KeyEvent key) {
  // As many presses as the keyboard buffer holds count at one look.
  if (presses_ >= KeyQueue::kCapacity) return false;
  ++presses_;
  if (playback_.handed_over_) return true;
  if (key.ascii == kEsc) {
    playback_.HandOver();
  } else if (playback_.speed_ < kMaxSpeed) {
    playback_.speed_ *= 2;
  }
  return true;
}

void PlaybackDevice::PollKeys(KeySink& keys) {
  if (handed_over_) return inner().PollKeys(keys);
  if (at_once_) {
    Feed(keys, false);
    return;
  }
  // A sped-up replay looks at the real device less often: its polls keep the recorded pace.
  if (idle_polls_++ % static_cast<uint64_t>(speed_) == 0) Steer(keys);
  if (handed_over_) return inner().PollKeys(keys);
  Feed(keys, false);
}

void PlaybackDevice::WaitKeys(KeySink& keys) {
  if (handed_over_) return inner().WaitKeys(keys);
  if (!keys.Waiting() && !at_once_) {
    Delay(kWaitPause_ms);
    Steer(keys);
  }
  if (handed_over_) return inner().WaitKeys(keys);
  Feed(keys, true);
}

uint32_t PlaybackDevice::QuietPolls(uint32_t wanted) {
  if (handed_over_) return inner().QuietPolls(wanted);
  if (!at_once_) return 0;
  // Bounded, so that the console's count of them cannot overflow.
  constexpr uint64_t kMostAtOnce = uint64_t{1} << 30;
  const uint64_t ahead = script_player_.IdlePollsAhead();
  return static_cast<uint32_t>(ahead < kMostAtOnce ? ahead : kMostAtOnce);
}

void PlaybackDevice::QuietPollsTaken(uint32_t polls) {
  if (handed_over_) return inner().QuietPollsTaken(polls);
  script_player_.SkipIdlePolls(polls);
}

void PlaybackDevice::SetSpeaker(uint16_t freq_hz) {
  speaker_hz_ = freq_hz;
  if (handed_over_ || !at_once_) inner().SetSpeaker(freq_hz);
}

void PlaybackDevice::HandOver() {
  if (handed_over_) return;
  handed_over_ = true;
  if (at_once_ && speaker_hz_ != 0) inner().SetSpeaker(speaker_hz_);
}

void PlaybackDevice::Delay(uint32_t delay_ms) {
  if (at_once_ && !handed_over_) return;
  if (speed_ == 1 || handed_over_) return inner().Delay(delay_ms);
  const uint32_t owed = delay_left_over_ + delay_ms;
  delay_left_over_ = owed % static_cast<uint32_t>(speed_);
  if (owed >= static_cast<uint32_t>(speed_)) inner().Delay(owed / static_cast<uint32_t>(speed_));
}

void PlaybackDevice::Steer(KeySink& keys) {
  Steering steering(*this, keys);
  inner().PollKeys(steering);
}

void PlaybackDevice::Feed(KeySink& keys, bool blocking) {
  if (keys.Waiting()) return;
  for (;;) {
    switch (script_player_.Step(script_, keys, blocking)) {
      case ScriptPlayer::Outcome::kKeyGiven:
      case ScriptPlayer::Outcome::kNothingYet:
        return;
      case ScriptPlayer::Outcome::kShot:
        break;  // a window replay takes no screenshots
      case ScriptPlayer::Outcome::kEnd:
        // The player's keys from this very poll on, so that the recording's end costs none.
        HandOver();
        if (blocking) {
          inner().WaitKeys(keys);
        } else {
          inner().PollKeys(keys);
        }
        return;
    }
  }
}

}  // namespace kotir
