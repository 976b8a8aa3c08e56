// The speaker through an SDL audio device: the shared synthesis in the audio callback, and
// the game's clock that stamps each change; silent, with the same timing, without a device.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/speaker.h"
#include "platform/speaker_clock.h"

namespace kotir {

class SdlSpeaker {
 public:
  SdlSpeaker();
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Opens the audio device (the audio subsystem must be up); stays silent if that fails.
  void Open();
  // Lets what was stamped be heard out, briefly, then closes the device.
  void Close();

  void Set(uint16_t freq_hz);
  void StartDelay(uint32_t delay_ms);
  bool DelayOver();
  // How long the running delay may sleep before it must look again.
  uint32_t SleepMs();

  bool audible() const { return device_ != 0 && !stalled_; }

 private:
  using Clock = std::chrono::steady_clock;
  // Frames rendered, or frames of the monotonic clock while silent.
  uint64_t Position();
  static void Callback(void* userdata, Uint8* stream, int len);

  std::unique_ptr<SpeakerSynth> synth_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t buffer_frames_ = 0;
  SpeakerClock clock_;

  // The silent clock counts on from silent_base_frames_ at silent_since_.
  uint64_t silent_base_frames_ = 0;
  Clock::time_point silent_since_;

  // A device whose callback stops running would hold every delay for ever.
  bool stalled_ = false;
  uint64_t last_position_ = 0;
  Clock::time_point last_progress_;
};

}  // namespace kotir
