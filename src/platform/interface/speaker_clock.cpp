// The speaker clock against the audio's position.
#include "platform/interface/speaker_clock.h"

#include "platform/interface/speaker.h"

namespace kotir {

void SpeakerClock::CatchUp(uint64_t rendered) {
  // A change at a frame already rendered would be heard late and shorten what precedes it;
  // only an idle spell (or a wait that overslept the whole lead) gets here.
  if (!started_ || frame_ < rendered) frame_ = rendered + lead_frames_;
  started_ = true;
}

uint64_t SpeakerClock::Stamp(uint64_t rendered) {
  CatchUp(rendered);
  return frame_;
}

void SpeakerClock::Advance(uint64_t rendered, uint32_t delay_ms) {
  CatchUp(rendered);
  frame_ += uint64_t{delay_ms} * kFramesPerMs;
}

uint64_t SpeakerClock::FramesToWait(uint64_t rendered) const {
  const uint64_t reached = rendered + lead_frames_;
  return frame_ > reached ? frame_ - reached : 0;
}

uint64_t SpeakerClock::FramesUntilHeard(uint64_t rendered) const {
  return frame_ > rendered ? frame_ - rendered : 0;
}

}  // namespace kotir
