// The speaker in the page: the shared synthesis rendered on the program's own thread, a little
// ahead of what the page's audio has played, and the shared clock that stamps every change.
// Silent, with the same timing, when the page has no audio.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/speaker/speaker.h"
#include "machine/speaker/speaker_clock.h"

namespace kotir {

class WebSpeaker {
 public:
  WebSpeaker();

  // Asks the page for its audio; stays silent without it.
  void Open();

  void Set(uint16_t freq_hz);
  void StartDelay(uint32_t delay_ms);
  bool DelayOver();
  // How long the running delay may sleep before it must look again.
  uint32_t SleepMs();

  // Renders what the audio may take now; called at every look of a key wait.
  void Pump();
  // Something is still to be heard (a tone, or the fade after it), so waits must keep pumping.
  bool Busy() const;

  bool audible() const { return audible_; }

 private:
  // Frames rendered and handed to the page, or frames of the real clock while silent.
  uint64_t Position();
  void GoSilent(uint64_t frames);
  // Renders up to what the audio may take, and never past the clock unless told.
  void Render(bool past_the_clock);

  std::unique_ptr<SpeakerSynth> synth_;
  // Audible, everything runs on one thread and is rendered only once stamped, so the clock
  // needs no lead; silent, it has one.
  SpeakerClock clock_;
  bool audible_ = false;
  uint64_t rendered_ = 0;
  bool sounding_ = false;
  uint64_t quiet_from_ = 0;  // after the fade of the last stop

  // The silent clock counts on from silent_base_ frames at silent_since_ms_.
  uint64_t silent_base_ = 0;
  double silent_since_ms_ = 0;

  // An audio output that stops taking samples would hold every delay for ever.
  double last_played_ = 0;
  double last_progress_ms_ = 0;
};

}  // namespace kotir
