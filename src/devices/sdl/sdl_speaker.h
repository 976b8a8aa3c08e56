// The speaker through an SDL audio device: the shared synthesis in the audio callback, and
// the game's clock that stamps each change; silent, with the same timing, without a device.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/speaker/speaker.h"
#include "machine/speaker/speaker_clock.h"

namespace kotir {

class SdlSpeaker {
 public:
  SdlSpeaker();
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Starts SDL's audio and opens the device on a thread of its own, so that neither holds up
  // the window; the speaker's first use waits for it. Silent if either fails.
  void OpenInBackground();
  // Lets what was stamped be heard out, briefly, then closes the device and SDL's audio.
  void Close();

  void Set(uint16_t freq_hz);
  void StartDelay(uint32_t delay_ms);
  bool DelayOver();
  // How long the running delay may sleep before it must look again.
  uint32_t SleepMs();
  // The program waits for the player: the clock's lead goes back to its least, and a while
  // after the last tone was heard out, the audio callback is held, so that the audio thread
  // stops waking for every buffer; the next change resumes it.
  void Idle();

  // Silence from the device, the speaker and its timing going on unchanged.
  void SetMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

  // Still opening on its thread: nothing of it has been used yet.
  bool opening() const { return opening_; }
  bool audible() const { return device_ != 0 && !stalled_; }
  bool held() const { return held_; }

 private:
  using Clock = std::chrono::steady_clock;
  void OpenDevice();  // on the opening thread
  static int OpenDeviceThread(void* speaker);
  void FinishOpening();
  void Resume();
  // Frames rendered, or frames of the monotonic clock while silent.
  uint64_t Position();
  static void Callback(void* userdata, Uint8* stream, int len);

  std::unique_ptr<SpeakerSynth> synth_;
  std::atomic<bool> muted_{false};  // read by the audio thread
  // An SDL thread, not a std::thread: SDL frees a thread's error text only for its own.
  SDL_Thread* opener_ = nullptr;
  bool opening_ = false;
  // Written by the opening thread, read after it is joined.
  bool audio_up_ = false;
  std::string open_error_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t buffer_frames_ = 0;

  SpeakerClock clock_;
  uint16_t freq_hz_ = 0;
  bool held_ = false;

  // The silent clock counts on from silent_base_frames_ at silent_since_.
  uint64_t silent_base_frames_ = 0;
  Clock::time_point silent_since_;

  // A device whose callback stops running would hold every delay for ever.
  bool stalled_ = false;
  uint64_t last_position_ = 0;
  Clock::time_point last_progress_;
};

}  // namespace kotir
