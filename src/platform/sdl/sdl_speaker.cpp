// The speaker on an SDL audio device at 48 kHz, mono, 16-bit.
#include "platform/sdl/sdl_speaker.h"

#include <algorithm>
#include <cstdio>

namespace kotir {

namespace {
constexpr uint16_t kRequestedBufferFrames = 512;  // about 11 ms
// No callback for this long means the device is gone for good.
constexpr auto kStallTimeout = std::chrono::milliseconds(500);
// At the end, the last tone may still be playing; it gets this long to finish.
constexpr uint32_t kMaxDrainMs = 200;

uint64_t FramesSince(std::chrono::steady_clock::time_point since) {
  const auto elapsed = std::chrono::steady_clock::now() - since;
  const auto elapsed_us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
  return static_cast<uint64_t>(std::max<int64_t>(elapsed_us, 0)) * kFramesPerMs / 1000;
}

uint32_t CeilMs(uint64_t frames) {
  return static_cast<uint32_t>((frames + kFramesPerMs - 1) / kFramesPerMs);
}
}  // namespace

SdlSpeaker::SdlSpeaker()
    : synth_(std::make_unique<SpeakerSynth>()),
      clock_(2 * kRequestedBufferFrames),
      silent_since_(Clock::now()),
      last_progress_(Clock::now()) {}

SdlSpeaker::~SdlSpeaker() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SdlSpeaker::Open() {
  SDL_AudioSpec want{};
  want.freq = kAudioRate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kRequestedBufferFrames;
  want.callback = &SdlSpeaker::Callback;
  want.userdata = synth_.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, and the callback keeps
  // seeing 48 kHz mono, so one frame stays 1/48 ms.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "kotir: no sound (%s)\n", SDL_GetError());
    silent_since_ = Clock::now();
    return;
  }
  buffer_frames_ = have.samples;
  // A change must be queued before the callback that renders its frame starts; the game runs
  // two buffers ahead, so that a wait that wakes a buffer late still finds it in time.
  clock_ = SpeakerClock(2 * uint64_t{buffer_frames_});
  last_progress_ = Clock::now();
  SDL_PauseAudioDevice(device_, 0);
}

void SdlSpeaker::Close() {
  if (device_ == 0) return;
  if (audible()) {
    const uint64_t left = clock_.FramesUntilHeard(Position());
    if (left > 0) SDL_Delay(std::min(CeilMs(left), kMaxDrainMs));
  }
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlSpeaker::Callback(void* userdata, Uint8* stream, int len) {
  static_cast<SpeakerSynth*>(userdata)->Render(reinterpret_cast<int16_t*>(stream),
                                               static_cast<size_t>(len) / sizeof(int16_t));
}

uint64_t SdlSpeaker::Position() {
  if (!audible()) return silent_base_frames_ + FramesSince(silent_since_);
  const uint64_t rendered = synth_->frames_rendered();
  const Clock::time_point now = Clock::now();
  if (rendered != last_position_) {
    last_position_ = rendered;
    last_progress_ = now;
  } else if (now - last_progress_ > kStallTimeout) {
    std::fprintf(stderr, "kotir: the sound device stopped; going on silently\n");
    stalled_ = true;
    silent_base_frames_ = rendered;
    silent_since_ = now;
  }
  return rendered;
}

void SdlSpeaker::Set(uint16_t freq_hz) {
  const uint64_t frame = clock_.Stamp(Position());
  if (audible()) synth_->Push({frame, freq_hz});
}

void SdlSpeaker::StartDelay(uint32_t delay_ms) { clock_.Advance(Position(), delay_ms); }

bool SdlSpeaker::DelayOver() { return clock_.FramesToWait(Position()) == 0; }

uint32_t SdlSpeaker::SleepMs() {
  const uint64_t left = clock_.FramesToWait(Position());
  if (!audible()) return CeilMs(left);
  // The rendered count moves a whole buffer at a time, at moments we cannot see: sleep
  // through the buffers that must surely come first, then look every millisecond.
  if (left <= buffer_frames_) return 1;
  return std::max<uint32_t>(1, static_cast<uint32_t>((left - buffer_frames_) / kFramesPerMs));
}

}  // namespace kotir
