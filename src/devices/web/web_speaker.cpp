// The speaker through the page's audio at 48 kHz, mono.
#include "devices/web/web_speaker.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "devices/web/web_page.h"

namespace kotir {

namespace {
// How far rendering runs ahead of what the audio has played: enough to cover a late wake of
// the program (timers in a page are clamped to 4 ms and more), little enough to stay in step
// with the picture.
constexpr uint64_t kAheadFrames = 2048;
constexpr size_t kChunkFrames = 256;
// Silent, the clock runs as far ahead of the time as it runs ahead of the sound when audible,
// so that a wait that wakes late (by a timer's clamping, say) does not lengthen the next.
constexpr uint64_t kSilentLeadFrames = kAheadFrames;
// No progress for this long with samples waiting means the audio is gone for good.
constexpr double kStallTimeout_ms = 500;

uint64_t FramesOfMs(double ms) { return static_cast<uint64_t>(std::max(ms, 0.0) * kFramesPerMs); }

uint32_t CeilMs(uint64_t frames) {
  return static_cast<uint32_t>((frames + kFramesPerMs - 1) / kFramesPerMs);
}
}  // namespace

WebSpeaker::WebSpeaker()
    : synth_(std::make_unique<SpeakerSynth>()),
      clock_(kSilentLeadFrames),
      silent_since_ms_(emscripten_get_now()) {}

void WebSpeaker::Open() {
  const int rate_hz = kotir_web_audio_rate();
  if (rate_hz != kAudioRate_hz) {
    if (rate_hz != 0) std::fprintf(stderr, "kotir: audio at %d Hz; going on silently\n", rate_hz);
    return;
  }
  audible_ = true;
  clock_ = SpeakerClock(0);
  last_progress_ms_ = emscripten_get_now();
}

void WebSpeaker::GoSilent(uint64_t frames) {
  std::fprintf(stderr, "kotir: the audio stopped; going on silently\n");
  audible_ = false;
  silent_base_ = frames;
  silent_since_ms_ = emscripten_get_now();
  clock_ = SpeakerClock(kSilentLeadFrames);
}

uint64_t WebSpeaker::Position() {
  if (!audible_) return silent_base_ + FramesOfMs(emscripten_get_now() - silent_since_ms_);
  return rendered_;
}

void WebSpeaker::Pump() { Render(true); }

void WebSpeaker::Render(bool past_the_clock) {
  if (!audible_) return;
  const double played = kotir_web_audio_played();
  const double now_ms = emscripten_get_now();
  if (played != last_played_ || played >= static_cast<double>(rendered_)) {
    last_played_ = played;
    last_progress_ms_ = now_ms;
  } else if (now_ms - last_progress_ms_ > kStallTimeout_ms) {
    GoSilent(rendered_);
    return;
  }
  uint64_t target = static_cast<uint64_t>(played) + kAheadFrames;
  // The next change can come at any frame from the clock's on, so rendering stops there;
  // only while the program waits for a key is a tone left on rendered on past it, and the
  // next change falls at the end of what was rendered.
  if (clock_.frame() > rendered_ || !past_the_clock) {
    target = std::min(target, clock_.frame());
  } else if (!Busy()) {
    return;
  }
  std::array<int16_t, kChunkFrames> chunk{};
  while (rendered_ < target) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(target - rendered_, kChunkFrames));
    synth_->Render(chunk.data(), count);
    kotir_web_audio_push(chunk.data(), count);
    rendered_ += count;
  }
}

bool WebSpeaker::Busy() const { return audible_ && (sounding_ || rendered_ < quiet_from_); }

void WebSpeaker::Set(uint16_t freq_hz) {
  Render(false);
  const uint64_t frame = clock_.Stamp(Position());
  if (!audible_) return;
  synth_->Push({frame, freq_hz});
  sounding_ = freq_hz != 0;
  if (!sounding_) quiet_from_ = frame + SpeakerSynth::kFadeFrames;
}

void WebSpeaker::StartDelay(uint32_t delay_ms) {
  Render(false);
  clock_.Advance(Position(), delay_ms);
}

bool WebSpeaker::DelayOver() {
  Render(false);
  return clock_.FramesToWait(Position()) == 0;
}

uint32_t WebSpeaker::SleepMs() {
  const uint64_t left = clock_.FramesToWait(Position());
  if (!audible_) return CeilMs(left);
  // What is rendered runs out kAheadFrames after the last pump: look again well before that.
  const uint64_t sleep_frames = std::min(left, kAheadFrames / 2);
  return std::max<uint32_t>(1, static_cast<uint32_t>(sleep_frames / kFramesPerMs));
}

}  // namespace kotir
