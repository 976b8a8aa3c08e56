// The PC speaker as a sound: timestamped speaker changes, handed from the game thread to the
// audio thread through a lock-free queue, rendered as a band-limited square wave.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kotir {

inline constexpr int kAudioRate_hz = 48000;
inline constexpr int kFramesPerMs = kAudioRate_hz / 1000;

struct SpeakerChange {
  uint64_t frame = 0;    // when it takes effect, in frames of the audio clock
  uint16_t freq_hz = 0;  // 0 silences the speaker
  // 0: the speaker stays so until the next change. Otherwise a tone of exactly this many
  // frames, silent after them: heard whole from `frame`, or from the end of the tone before it
  // if that is later, so that a producer found late leaves a gap, never a longer tone.
  uint32_t frames = 0;
};

// Single producer, single consumer; neither side ever blocks or allocates.
class SpeakerQueue {
 public:
  static constexpr size_t kCapacity = 4096;
  bool Push(const SpeakerChange& change);  // producer; false when full
  bool Peek(SpeakerChange& change) const;  // consumer
  void Pop();                              // consumer; does nothing when empty
  bool Empty() const;                      // either side

 private:
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the counters wrap by masking");
  std::array<SpeakerChange, kCapacity> ring_{};
  // Counters that only grow; the slot is the counter modulo the capacity.
  std::atomic<size_t> head_{0};  // next to read
  std::atomic<size_t> tail_{0};  // next to write
};

// Renders the speaker: a square wave with PolyBLEP edges, faded in and out over a few
// samples so that starting and stopping never clicks. Changes at the same frame collapse to
// the last one, so an off and on within one frame leaves the tone running; tones of a fixed
// length never collapse, each is heard whole after the one before.
class SpeakerSynth {
 public:
  // Peak level of the tone, a third of full scale.
  static constexpr int kAmplitude = 32767 / 3;
  // Length of the fade-in after a tone's start and of the fade-out after its stop.
  static constexpr int kFadeFrames = 24;

  // Producer side.
  bool Push(const SpeakerChange& change) { return queue_.Push(change); }
  // Consumer side: the next `count` frames, applying every change whose frame has come.
  void Render(int16_t* out, size_t count);
  // Frames rendered so far (readable from any thread).
  uint64_t frames_rendered() const { return frames_rendered_.load(std::memory_order_acquire); }
  // Nothing left to render but silence, as of the last render (readable from any thread).
  bool Quiet() const { return queue_.Empty() && quiet_.load(std::memory_order_acquire); }

 private:
  int16_t NextSample();

  SpeakerQueue queue_;
  std::atomic<uint64_t> frames_rendered_{0};
  std::atomic<bool> quiet_{true};
  uint16_t freq_hz_ = 0;   // as last set; 0 or out of range means off
  uint16_t voice_hz_ = 0;  // what the oscillator plays, kept through the fade-out
  uint64_t tone_end_ = 0;  // the frame a tone of fixed length stops at; 0 with none playing
  double phase_ = 0;       // 0..1 within one period
  int fade_frames_ = 0;    // 0..kFadeFrames: the envelope in steps, exact so silence is exact
};

}  // namespace kotir
