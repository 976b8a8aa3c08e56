// The speaker on an SDL audio device at 48 kHz, mono, 16-bit.
#include "devices/sdl/sdl_speaker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages/messages.h"

namespace kotir {

namespace {
constexpr uint16_t kRequestedBufferFrames = 512;  // about 11 ms
// The game runs two buffers ahead of the audio, so that a wait that wakes a buffer late still
// finds its change in time; found later than that, up to eight, until it waits for a key.
constexpr uint64_t kLeadBuffers = 2;
constexpr uint64_t kMaxLeadBuffers = 8;
// No callback for this long means the device is gone for good.
constexpr auto kStallTimeout = std::chrono::milliseconds(500);
// At the end, the last tone may still be playing; it gets this long to finish.
constexpr uint32_t kMaxDrain_ms = 200;
// Silence for this long holds the audio thread: typing goes on with the device running, as
// it always did, and only a wait for the player's next thought saves the wake-ups.
constexpr uint64_t kHoldAfterFrames = uint64_t{1000} * kFramesPerMs;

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
      clock_(kLeadBuffers * kRequestedBufferFrames, kMaxLeadBuffers * kRequestedBufferFrames),
      silent_since_(Clock::now()),
      last_progress_(Clock::now()) {}

SdlSpeaker::~SdlSpeaker() { Close(); }

void SdlSpeaker::OpenInBackground() {
  if (opening_ || audio_up_) return;
  opening_ = true;
  opener_ = SDL_CreateThread(&SdlSpeaker::OpenDeviceThread, "kotir-sound-open", this);
  if (opener_ == nullptr) OpenDevice();  // no thread to be had: at once, then
}

int SdlSpeaker::OpenDeviceThread(void* speaker) {
  static_cast<SdlSpeaker*>(speaker)->OpenDevice();
  return 0;
}

void SdlSpeaker::OpenDevice() {
  // SDL_AudioInit rather than SDL_InitSubSystem: the subsystems' counts are not for threads.
  if (SDL_AudioInit(nullptr) != 0) {
    open_error_ = SDL_GetError();
    return;
  }
  audio_up_ = true;
  SDL_AudioSpec want{};
  want.freq = kAudioRate_hz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kRequestedBufferFrames;
  want.callback = &SdlSpeaker::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, and the callback keeps
  // seeing 48 kHz mono, so one frame stays 1/48 ms.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    open_error_ = SDL_GetError();
    return;
  }
  buffer_frames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
}

void SdlSpeaker::FinishOpening() {
  if (!opening_) return;
  opening_ = false;
  if (opener_ != nullptr) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
  if (!open_error_.empty()) {
    std::fprintf(stderr, "kotir: %s\n", Tr("no sound (%s)", {open_error_}).c_str());
  }
  const Clock::time_point now = Clock::now();
  if (device_ == 0) {
    silent_since_ = now;
    return;
  }
  // A change must be queued before the callback that renders its frame starts.
  clock_ = SpeakerClock(kLeadBuffers * buffer_frames_, kMaxLeadBuffers * buffer_frames_);
  last_progress_ = now;
}

void SdlSpeaker::Close() {
  FinishOpening();
  Resume();
  if (device_ != 0) {
    if (audible() && !synth_->Quiet()) {
      // A tone handed over late is heard whole, later than its stamp said: the synthesis
      // itself says when it has rendered the last, and the device then plays out its buffers.
      const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kMaxDrain_ms);
      while (!synth_->Quiet() && Clock::now() < until) SDL_Delay(1);
      SDL_Delay(CeilMs(2 * uint64_t{buffer_frames_}));
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (audio_up_) SDL_AudioQuit();
  audio_up_ = false;
}

void SdlSpeaker::Callback(void* userdata, Uint8* stream, int len) {
  auto* speaker = static_cast<SdlSpeaker*>(userdata);
  // Rendered even when muted, so that the frames counted, and so every delay, are the same.
  speaker->synth_->Render(reinterpret_cast<int16_t*>(stream),
                          static_cast<size_t>(len) / sizeof(int16_t));
  if (speaker->muted_.load(std::memory_order_relaxed)) std::memset(stream, 0, len);
}

uint64_t SdlSpeaker::Position() {
  if (!audible()) return silent_base_frames_ + FramesSince(silent_since_);
  const uint64_t rendered = synth_->frames_rendered();
  if (held_) return rendered;
  const Clock::time_point now = Clock::now();
  if (rendered != last_position_) {
    last_position_ = rendered;
    last_progress_ = now;
  } else if (now - last_progress_ > kStallTimeout) {
    std::fprintf(stderr, "kotir: %s\n", Tr("the sound device stopped; going on silently"));
    stalled_ = true;
    silent_base_frames_ = rendered;
    silent_since_ = now;
  }
  return rendered;
}

void SdlSpeaker::Idle() {
  if (opening_) return;
  clock_.Rest();
  if (held_ || freq_hz_ != 0 || !audible()) return;
  const uint64_t rendered = Position();
  if (!audible() || rendered < clock_.frame() + kHoldAfterFrames) return;
  // The audio thread waits on this lock instead of rendering silence; the device plays out
  // what it has and then has nothing to play, which is silence too.
  SDL_LockAudioDevice(device_);
  held_ = true;
}

void SdlSpeaker::Resume() {
  if (!held_) return;
  held_ = false;
  last_progress_ = Clock::now();
  SDL_UnlockAudioDevice(device_);
}

void SdlSpeaker::Set(uint16_t freq_hz) {
  FinishOpening();
  Resume();
  freq_hz_ = freq_hz;
  clock_.Stamp(Position());
}

void SdlSpeaker::StartDelay(uint32_t delay_ms) {
  FinishOpening();
  Resume();
  const uint64_t start = clock_.Advance(Position(), delay_ms);
  // Every tone the game makes is a frequency held for one delay, so the tone is handed to the
  // audio thread whole, its end with its start: a program kept from running for longer than
  // its lead then leaves a gap, where a change still to come would have let the tone sound
  // on until the program came back. A frequency held through no delay is never heard.
  if (audible() && freq_hz_ != 0 && delay_ms != 0) {
    synth_->Push({start, freq_hz_, delay_ms * uint32_t{kFramesPerMs}});
  }
}

bool SdlSpeaker::DelayOver() {
  FinishOpening();
  return clock_.FramesToWait(Position()) == 0;
}

uint32_t SdlSpeaker::SleepMs() {
  FinishOpening();
  const uint64_t left = clock_.FramesToWait(Position());
  if (!audible()) return CeilMs(left);
  // The rendered count moves a whole buffer at a time, at moments we cannot see: sleep
  // through the buffers that must surely come first, then look every millisecond.
  if (left <= buffer_frames_) return 1;
  return std::max<uint32_t>(1, static_cast<uint32_t>((left - buffer_frames_) / kFramesPerMs));
}

}  // namespace kotir
