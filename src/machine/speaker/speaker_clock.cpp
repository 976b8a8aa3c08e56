// The speaker clock against the audio's position.
#include "machine/speaker/speaker_clock.h"

#include "machine/speaker/speaker.h"

namespace kotir {

void SpeakerClock::CatchUp(uint64_t rendered) {
  // A change at a frame already rendered would be heard late and shorten what precedes it;
  // only an idle spell (or a wait that overslept the whole lead) gets here.
  if (started_ && frame_ < rendered && !resting_) {
    lead_frames_ = std::min(lead_frames_ + (base_lead_frames_ + 1) / 2, max_lead_frames_);
  }
  if (!started_ || frame_ < rendered) frame_ = rendered + lead_frames_;
  started_ = true;
  resting_ = false;
}

uint64_t SpeakerClock::Stamp(uint64_t rendered) {
  CatchUp(rendered);
  return frame_;
}

uint64_t SpeakerClock::Advance(uint64_t rendered, uint32_t delay_ms) {
  CatchUp(rendered);
  const uint64_t start = frame_;
  frame_ += uint64_t{delay_ms} * kFramesPerMs;
  return start;
}

void SpeakerClock::Rest() {
  resting_ = true;
  lead_frames_ = base_lead_frames_;
}

uint64_t SpeakerClock::FramesToWait(uint64_t rendered) const {
  const uint64_t reached = rendered + lead_frames_;
  return frame_ > reached ? frame_ - reached : 0;
}

}  // namespace kotir
