// The game's speaker clock: where in the audio stream each speaker change falls, so that the
// tones last exactly as long as the game's delays say, however the waits themselves jitter.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kotir {

// Counts frames of the audio clock (48 per ms). The game runs ahead of what the audio has
// rendered by a lead of about an audio buffer or two, so that every change reaches the audio
// before its frame is rendered; after an idle spell the clock has fallen behind and restarts
// a lead ahead of the audio. Found behind while it was not resting, the program was kept from
// running: the lead grows, up to `max_lead_frames`, until the program rests again.
class SpeakerClock {
 public:
  explicit SpeakerClock(uint64_t lead_frames, uint64_t max_lead_frames = 0)
      : base_lead_frames_(lead_frames),
        max_lead_frames_(std::max(lead_frames, max_lead_frames)),
        lead_frames_(lead_frames) {}

  // The frame of a speaker change made now, with `rendered` frames rendered so far.
  uint64_t Stamp(uint64_t rendered);
  // The start of a delay: the clock moves on by delay_ms. Returns the frame it starts at.
  uint64_t Advance(uint64_t rendered, uint32_t delay_ms);
  // The program waits for the player, so the clock falling behind before the next change
  // says nothing of how punctual the program is; the lead goes back to its least.
  void Rest();
  // Frames the audio must still render before the last delay is over; 0 once it is.
  uint64_t FramesToWait(uint64_t rendered) const;

  uint64_t frame() const { return frame_; }
  uint64_t lead_frames() const { return lead_frames_; }

 private:
  void CatchUp(uint64_t rendered);

  uint64_t base_lead_frames_;
  uint64_t max_lead_frames_;
  uint64_t lead_frames_;
  uint64_t frame_ = 0;
  bool started_ = false;
  bool resting_ = false;
};

}  // namespace kotir
