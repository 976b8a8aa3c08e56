// The speaker's timeline and its synthesis, shared by every device so that the harness
// records exactly what the player hears.
#include "machine/speaker/speaker.h"

#include <algorithm>
#include <cmath>

namespace kotir {

namespace {

constexpr int kNyquist_hz = kAudioRate_hz / 2;

bool Audible(uint16_t freq_hz) { return freq_hz != 0 && freq_hz < kNyquist_hz; }

// Residual of a band-limited unit step against the naive one, near a rising edge at phase 0.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

bool SpeakerQueue::Push(const SpeakerChange& change) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  const size_t head = head_.load(std::memory_order_acquire);
  if (tail - head == kCapacity) return false;
  ring_[tail & (kCapacity - 1)] = change;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool SpeakerQueue::Peek(SpeakerChange& change) const {
  const size_t head = head_.load(std::memory_order_relaxed);
  const size_t tail = tail_.load(std::memory_order_acquire);
  if (head == tail) return false;
  change = ring_[head & (kCapacity - 1)];
  return true;
}

void SpeakerQueue::Pop() {
  const size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return;
  head_.store(head + 1, std::memory_order_release);
}

bool SpeakerQueue::Empty() const {
  return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
}

void SpeakerSynth::Render(int16_t* out, size_t count) {
  const uint64_t first = frames_rendered_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t frame = first + i;
    if (tone_end_ != 0 && frame >= tone_end_) {
      freq_hz_ = 0;
      tone_end_ = 0;
    }
    // Only the last of the changes due by this frame counts: the game's sweeps switch the
    // speaker off and on again at the same instant, and that must not open a gap. A tone of
    // fixed length holds the queue until it is over.
    SpeakerChange change;
    while (tone_end_ == 0 && queue_.Peek(change) && change.frame <= frame) {
      freq_hz_ = change.freq_hz;
      if (change.frames != 0) tone_end_ = frame + change.frames;
      queue_.Pop();
    }
    out[i] = NextSample();
  }
  quiet_.store(tone_end_ == 0 && !Audible(freq_hz_) && fade_frames_ == 0,
               std::memory_order_release);
  frames_rendered_.store(first + count, std::memory_order_release);
}

int16_t SpeakerSynth::NextSample() {
  const bool on = Audible(freq_hz_);
  if (on) {
    // Every tone that starts from silence starts the same way, on the middle of a rising edge.
    if (fade_frames_ == 0) phase_ = 0;
    voice_hz_ = freq_hz_;
  } else if (fade_frames_ == 0) {
    return 0;
  }

  const double dt = static_cast<double>(voice_hz_) / kAudioRate_hz;
  // Chosen by the same test as the naive level: phase_ + 0.5 may round up to 1 just below
  // the middle, and a falling phase tested apart would then turn negative and double the edge.
  const bool high = phase_ < 0.5;
  const double falling = high ? phase_ + 0.5 : phase_ - 0.5;
  const double wave = (high ? 1.0 : -1.0) + PolyBlep(phase_, dt) - PolyBlep(falling, dt);
  const double level = wave * kAmplitude * fade_frames_ / kFadeFrames;

  // The fade-out runs after the off frame as the mirror of the fade-in after the on frame, so
  // a tone measured at half its level lasts exactly from its on change to its off change.
  fade_frames_ = on ? std::min(fade_frames_ + 1, kFadeFrames) : fade_frames_ - 1;
  phase_ += dt;
  if (phase_ >= 1.0) phase_ -= 1.0;

  return static_cast<int16_t>(std::clamp(std::lround(level), -32768L, 32767L));
}

}  // namespace kotir
