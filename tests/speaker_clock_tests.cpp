// The speaker clock against an audio stream that renders a buffer at a time and a game whose
// waits wake late: the tones must last exactly what the delays say.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "machine/speaker/speaker.h"
#include "machine/speaker/speaker_clock.h"

namespace kotir {
namespace {

constexpr uint64_t kBufferFrames = 512;
constexpr uint64_t kLeadFrames = 2 * kBufferFrames;

// The audio callback renders whole buffers; the game's delays wait for them as the device
// does, and a delay that waited may wake up to `max_late_buffers` buffers late.
class Simulation {
 public:
  explicit Simulation(int max_late_buffers, uint64_t start_frames = 0)
      : rendered_(start_frames), max_late_buffers_(max_late_buffers) {}

  void Sound(uint16_t freq_hz) {
    const uint64_t frame = clock_.Stamp(rendered_);
    // The change must reach the audio before its frame is rendered.
    EXPECT_GE(frame, rendered_) << "a change stamped in the past";
    changes_.push_back({frame, freq_hz});
  }
  void NoSound() { Sound(0); }
  void Delay(uint32_t delay_ms) {
    clock_.Advance(rendered_, delay_ms);
    if (clock_.FramesToWait(rendered_) == 0) return;  // no wait, so no late wake-up either
    while (clock_.FramesToWait(rendered_) > 0) rendered_ += kBufferFrames;
    const int late = std::uniform_int_distribution<int>(0, max_late_buffers_)(rng_);
    rendered_ += late * kBufferFrames;
  }
  void Idle(uint64_t frames) { rendered_ += frames; }

  const std::vector<SpeakerChange>& changes() const { return changes_; }
  uint64_t rendered() const { return rendered_; }
  const SpeakerClock& clock() const { return clock_; }

 private:
  SpeakerClock clock_{kLeadFrames};
  uint64_t rendered_;
  int max_late_buffers_;
  std::mt19937 rng_{1234};
  std::vector<SpeakerChange> changes_;
};

TEST(SpeakerClock, MillisecondSweepStepsLastExactlyAMillisecondEach) {
  for (int late : {0, 1}) {
    Simulation sim(late, 123456);
    for (int step = 0; step < 300; ++step) {
      sim.Sound(static_cast<uint16_t>(2000 - 5 * step));
      sim.Delay(1);
      sim.NoSound();
    }
    const auto& changes = sim.changes();
    ASSERT_EQ(changes.size(), 600u);
    for (size_t i = 0; i + 1 < changes.size(); i += 2) {
      EXPECT_EQ(changes[i + 1].frame - changes[i].frame, uint64_t{kFramesPerMs}) << i;
      if (i + 2 < changes.size()) {
        EXPECT_EQ(changes[i + 2].frame, changes[i + 1].frame) << i;
      }
    }
  }
}

TEST(SpeakerClock, TonesOfADialogueKeepTheirLengths) {
  // A click, a refusal, a click: 9 ms at 1200 Hz, 200 ms at 100 Hz, 9 ms at 1200 Hz.
  Simulation sim(1);
  for (uint32_t delay_ms : {9u, 200u, 9u}) {
    sim.Sound(delay_ms == 200 ? 100 : 1200);
    sim.Delay(delay_ms);
    sim.NoSound();
  }
  const auto& c = sim.changes();
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[1].frame - c[0].frame, 9u * kFramesPerMs);
  EXPECT_EQ(c[3].frame - c[2].frame, 200u * kFramesPerMs);
  EXPECT_EQ(c[5].frame - c[4].frame, 9u * kFramesPerMs);
}

TEST(SpeakerClock, AfterIdlingTheNextToneStartsALeadAheadAndDelaysWaitTheirLength) {
  Simulation sim(0, 1000);
  sim.Sound(500);
  EXPECT_EQ(sim.changes().back().frame, 1000 + kLeadFrames);
  sim.Delay(10);
  sim.NoSound();
  sim.Idle(48000);
  const uint64_t before = sim.rendered();
  sim.Sound(700);
  EXPECT_EQ(sim.changes().back().frame, before + kLeadFrames);

  // A bare delay after idling still waits its whole length.
  sim.Idle(48000);
  const uint64_t start = sim.rendered();
  SpeakerClock clock(kLeadFrames);
  clock.Stamp(0);
  clock.Advance(start, 250);
  EXPECT_EQ(clock.FramesToWait(start), 250u * kFramesPerMs);
  EXPECT_EQ(clock.FramesToWait(start + 250 * kFramesPerMs), 0u);
}

TEST(SpeakerClock, AWaitThatOversleepsTheLeadRestartsRatherThanStampingThePast) {
  Simulation sim(4);
  for (int i = 0; i < 100; ++i) {
    sim.Sound(1000);  // each checks that it is not in the past
    sim.Delay(1);
  }
  sim.NoSound();
  EXPECT_GE(sim.clock().frame(), sim.rendered());
}

TEST(SpeakerClock, FoundLateTheLeadGrowsToItsMostAndARestBringsItBack) {
  SpeakerClock clock(kLeadFrames, 4 * kLeadFrames);
  uint64_t rendered = 0;
  clock.Stamp(rendered);
  for (int step = 0; step < 10; ++step) {
    clock.Advance(rendered, 1);
    rendered = clock.frame() + 1;  // the program comes back after its delay was heard out
  }
  EXPECT_EQ(clock.lead_frames(), 4 * kLeadFrames);
  clock.Rest();
  EXPECT_EQ(clock.lead_frames(), kLeadFrames);
  // Behind after a rest is a wait for the player, not lateness.
  rendered += 48000;
  EXPECT_EQ(clock.Stamp(rendered), rendered + kLeadFrames);
  EXPECT_EQ(clock.lead_frames(), kLeadFrames);
}

TEST(SpeakerClock, AProgramKeptFromRunningLeavesGapsButNeverMoreSound) {
  // The title's sweep as the window plays it, each step handed to the audio as a tone of its
  // length, by a program that is kept from running for 40 ms now and then.
  SpeakerSynth synth;
  SpeakerClock clock(kLeadFrames, 8 * kBufferFrames);
  std::vector<int16_t> out;
  auto render = [&](uint64_t frames) {
    const size_t at = out.size();
    out.resize(at + frames);
    synth.Render(out.data() + at, frames);
  };
  for (int step = 0; step < 200; ++step) {
    const auto freq_hz = static_cast<uint16_t>(25 * (200 - step));
    clock.Stamp(synth.frames_rendered());
    const uint64_t start = clock.Advance(synth.frames_rendered(), 1);
    ASSERT_TRUE(synth.Push({start, freq_hz, uint32_t{kFramesPerMs}}));
    while (clock.FramesToWait(synth.frames_rendered()) > 0) render(kBufferFrames);
    if (step % 25 == 24) render(40 * kFramesPerMs);
    clock.Stamp(synth.frames_rendered());  // NoSound
  }
  render(kAudioRate_hz);

  // Runs of sound with more than 2 ms of silence between them; each has one fade-in and one
  // fade-out, which together take the length of one fade.
  uint64_t sound_frames = 0;
  int runs = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = 0; i <= out.size(); ++i) {
    if (i < out.size() && out[i] == 0) continue;
    if (runs > 0 && (i == out.size() || i - last > 2 * kFramesPerMs)) {
      sound_frames += last - first + 1 - SpeakerSynth::kFadeFrames;
    }
    if (i == out.size()) break;
    if (runs == 0 || i - last > 2 * kFramesPerMs) {
      first = i;
      ++runs;
    }
    last = i;
  }
  EXPECT_GT(runs, 1) << "the program was never late enough to leave a gap";
  // Seven absences fall between two steps (the eighth after the last): a lead that grows
  // covers the later ones.
  EXPECT_LT(runs, 1 + 7) << "the lead never grew to cover the program's absences";
  EXPECT_NEAR(static_cast<double>(sound_frames), 200.0 * kFramesPerMs, runs);
}

}  // namespace
}  // namespace kotir
