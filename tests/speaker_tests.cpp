// The speaker's queue and synthesis as heard in the output samples, and the WAV recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "base/formats/wav_writer.h"
#include "machine/speaker/speaker.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

constexpr int kAmplitude = SpeakerSynth::kAmplitude;
constexpr int kFade = SpeakerSynth::kFadeFrames;

using Samples = std::vector<int16_t>;
using Timeline = std::vector<SpeakerChange>;

Samples Render(const Timeline& changes, size_t frames) {
  auto synth = std::make_unique<SpeakerSynth>();
  for (const SpeakerChange& change : changes) EXPECT_TRUE(synth->Push(change));
  Samples out(frames);
  synth->Render(out.data(), out.size());
  EXPECT_EQ(synth->frames_rendered(), frames);
  return out;
}

// Sound(freq_hz) at `on`, NoSound after `length` frames.
Timeline Tone(uint64_t on, uint64_t length, uint16_t freq_hz) {
  return {{on, freq_hz}, {on + length, 0}};
}

// A title or results sweep: Sound, Delay(1), NoSound for each step, on the device's clock.
Timeline Sweep(bool falling, bool with_no_sound) {
  Timeline changes;
  uint64_t clock = 0;
  for (int step = 1; step <= 200; ++step) {
    const int i = falling ? 201 - step : step;
    changes.push_back({clock, static_cast<uint16_t>(25 * i)});
    clock += kFramesPerMs;
    if (with_no_sound || step == 200) changes.push_back({clock, 0});
  }
  return changes;
}

struct Span {
  size_t first = 0, last = 0;
  size_t length() const { return last - first + 1; }
};

// First and last non-silent sample; fails the test when all is silent.
Span NonSilent(const Samples& samples) {
  Span span;
  bool found = false;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (!found) span.first = i;
    span.last = i;
    found = true;
  }
  EXPECT_TRUE(found) << "all silent";
  return span;
}

int SignChanges(const Samples& samples, size_t from, size_t to) {
  int changes = 0;
  int sign = 0;
  for (size_t i = from; i < to; ++i) {
    const int s = (samples[i] > 0) - (samples[i] < 0);
    if (s == 0) continue;  // the middle of an edge
    if (sign != 0 && s != sign) ++changes;
    sign = s;
  }
  return changes;
}

// Magnitude of one DFT bin, scaled so that a sine of amplitude a gives a.
double Magnitude(const std::vector<double>& signal, size_t from, size_t n, double freq_hz) {
  std::complex<double> sum;
  for (size_t k = 0; k < n; ++k) {
    const double angle = -2 * std::numbers::pi * freq_hz * static_cast<double>(k) / kAudioRate_hz;
    sum += signal[from + k] * std::polar(1.0, angle);
  }
  return 2 * std::abs(sum) / static_cast<double>(n);
}

double Decibels(double ratio) { return 20 * std::log10(ratio); }

// ---- The queue ----

TEST(SpeakerQueue, GivesChangesBackInOrder) {
  auto queue = std::make_unique<SpeakerQueue>();
  SpeakerChange change;
  EXPECT_FALSE(queue->Peek(change));
  queue->Pop();  // harmless when empty
  for (uint16_t i = 1; i <= 10; ++i) ASSERT_TRUE(queue->Push({uint64_t{i} * 100, i}));
  for (uint16_t i = 1; i <= 10; ++i) {
    ASSERT_TRUE(queue->Peek(change));
    EXPECT_EQ(change.frame, i * 100u);
    EXPECT_EQ(change.freq_hz, i);
    ASSERT_TRUE(queue->Peek(change)) << "Peek must not consume";
    EXPECT_EQ(change.freq_hz, i);
    queue->Pop();
  }
  EXPECT_FALSE(queue->Peek(change));
}

TEST(SpeakerQueue, WrapsAroundTheRing) {
  auto queue = std::make_unique<SpeakerQueue>();
  // Batches that do not divide the capacity, so that slots are reused at every offset.
  constexpr uint64_t kBatch = 1000;
  uint64_t pushed = 0, popped = 0;
  for (int round = 0; round < 13; ++round) {
    for (uint64_t k = 0; k < kBatch; ++k) ASSERT_TRUE(queue->Push({pushed++, 1}));
    for (uint64_t k = 0; k < kBatch; ++k) {
      SpeakerChange change;
      ASSERT_TRUE(queue->Peek(change));
      ASSERT_EQ(change.frame, popped++);
      queue->Pop();
    }
  }
  EXPECT_GT(pushed, 3 * SpeakerQueue::kCapacity);
  // Away from slot 0, the whole capacity is still usable.
  for (size_t k = 0; k < SpeakerQueue::kCapacity; ++k) ASSERT_TRUE(queue->Push({pushed++, 2}));
  EXPECT_FALSE(queue->Push({pushed, 2}));
}

TEST(SpeakerQueue, RefusesWhenFullAndAcceptsAgainAfterPop) {
  auto queue = std::make_unique<SpeakerQueue>();
  for (uint64_t k = 0; k < SpeakerQueue::kCapacity; ++k) ASSERT_TRUE(queue->Push({k, 1}));
  EXPECT_FALSE(queue->Push({999999, 1}));
  queue->Pop();
  EXPECT_TRUE(queue->Push({SpeakerQueue::kCapacity, 1}));
  EXPECT_FALSE(queue->Push({999999, 1}));
  // The refused changes are not in the queue.
  for (uint64_t k = 1; k <= SpeakerQueue::kCapacity; ++k) {
    SpeakerChange change;
    ASSERT_TRUE(queue->Peek(change));
    ASSERT_EQ(change.frame, k);
    queue->Pop();
  }
  SpeakerChange change;
  EXPECT_FALSE(queue->Peek(change));
}

TEST(SpeakerQueue, CarriesEveryChangeInOrderBetweenTwoThreads) {
  auto queue = std::make_unique<SpeakerQueue>();
  constexpr uint64_t kCount = 200000;
  std::thread producer([&] {
    for (uint64_t k = 0; k < kCount; ++k) {
      while (!queue->Push({k, static_cast<uint16_t>(k)})) std::this_thread::yield();
    }
  });
  uint64_t expected = 0;
  bool in_order = true;
  while (expected < kCount) {
    SpeakerChange change;
    if (!queue->Peek(change)) {
      std::this_thread::yield();
      continue;
    }
    in_order =
        in_order && change.frame == expected && change.freq_hz == static_cast<uint16_t>(expected);
    queue->Pop();
    ++expected;
  }
  producer.join();
  EXPECT_TRUE(in_order);
  SpeakerChange change;
  EXPECT_FALSE(queue->Peek(change));
}

// ---- Durations and frequencies ----

struct DurationCase {
  const char* name;
  uint16_t freq_hz;
  uint64_t on, length;
};

TEST(SpeakerSynth, ToneLastsFromItsOnToItsOffChange) {
  const DurationCase cases[] = {
      {"click: 9 ms at 1200 Hz", 1200, 480, uint64_t{9} * kFramesPerMs},
      {"refusal: 200 ms at 100 Hz", 100, 480, uint64_t{200} * kFramesPerMs},
      {"one sweep step: 1 ms at 5000 Hz", 5000, 1000, uint64_t{1} * kFramesPerMs},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples out = Render(Tone(c.on, c.length, c.freq_hz), c.on + c.length + 4800);
    const Span span = NonSilent(out);
    EXPECT_GE(span.first, c.on) << "nothing sounds before the on change";
    EXPECT_LE(span.first, c.on + 2);
    EXPECT_NEAR(static_cast<double>(span.length()), static_cast<double>(c.length), kFade);
    // Full level from the end of the fade-in to the off change.
    int peak = 0;
    for (size_t i = c.on + kFade; i < c.on + c.length; ++i) peak = std::max(peak, std::abs(out[i]));
    EXPECT_EQ(peak, kAmplitude);
  }
}

TEST(SpeakerSynth, SoundsAtTheRequestedFrequency) {
  constexpr size_t kSteady = kAudioRate_hz;  // one second, after the fade-in
  for (const uint16_t freq_hz : {25, 100, 1200, 5000}) {
    SCOPED_TRACE(freq_hz);
    const Samples out = Render(Tone(0, kSteady + 9600, freq_hz), kSteady + 9600);
    EXPECT_NEAR(SignChanges(out, 4800, 4800 + kSteady), 2 * freq_hz, 1);
  }
}

TEST(SpeakerSynth, FrequencyChangeKeepsThePhase) {
  // 1000 Hz until three quarters into its 21st period, then 2000 Hz: the new wave goes on
  // from three quarters of its period, as a fresh 2000 Hz tone does 18 frames after its start.
  constexpr size_t kChange = 20 * 48 + 36;
  const Samples out = Render({{0, 1000}, {kChange, 2000}}, kChange + 240);
  const Samples fresh = Render({{0, 2000}}, 18 + 240);
  // From where the fresh tone has finished its fade-in.
  for (size_t k = kFade - 18; k < 240; ++k) {
    ASSERT_NEAR(out[kChange + k], fresh[18 + k], 2) << "frame " << k << " after the change";
  }
  EXPECT_LT(out[kChange], 0) << "still in the low half";
}

// ---- Changes at one frame ----

struct CollapseCase {
  const char* name;
  Timeline changes;
  Timeline last_only;  // what the changes must sound like
};

TEST(SpeakerSynth, ChangesAtOneFrameCollapseToTheLast) {
  const CollapseCase cases[] = {
      {"the click's four Sound calls",
       {{480, 500}, {480, 400}, {480, 1300}, {480, 1200}, {912, 0}},
       {{480, 1200}, {912, 0}}},
      {"off and on again during a tone",
       {{0, 1000}, {960, 0}, {960, 2000}, {1920, 0}},
       {{0, 1000}, {960, 2000}, {1920, 0}}},
      {"on and off again from silence", {{480, 1200}, {480, 0}}, {{480, 0}}},
  };
  for (const CollapseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render(c.changes, 4800), Render(c.last_only, 4800));
  }
}

TEST(SpeakerSynth, SweepWithNoSoundAfterEveryStepIsOneContinuousTone) {
  for (const bool falling : {true, false}) {
    SCOPED_TRACE(falling ? "falling tone of the title" : "rising tone of the results");
    const size_t frames = 200 * kFramesPerMs + 4800;
    const Samples out = Render(Sweep(falling, true), frames);
    EXPECT_EQ(out, Render(Sweep(falling, false), frames));
    const Span span = NonSilent(out);
    EXPECT_LE(span.first, 2u);
    EXPECT_NEAR(static_cast<double>(span.length()), 200.0 * kFramesPerMs, kFade);
    // Every step after the fade-in reaches the full level: there is no dip between steps.
    for (size_t step = 1; step < 200; ++step) {
      int peak = 0;
      for (size_t i = step * kFramesPerMs; i < (step + 1) * kFramesPerMs; ++i) {
        peak = std::max(peak, std::abs(out[i]));
      }
      ASSERT_EQ(peak, kAmplitude) << "step " << step;
    }
  }
}

TEST(SpeakerSynth, ChangeStampedInThePastAppliesAtOnce) {
  auto synth = std::make_unique<SpeakerSynth>();
  Samples silence(1000);
  synth->Render(silence.data(), silence.size());
  EXPECT_EQ(silence, Samples(silence.size(), 0)) << "silent before anything is pushed";
  ASSERT_TRUE(synth->Push({100, 1200}));
  Samples late(2000);
  synth->Render(late.data(), late.size());
  // The same as a tone stamped with the first frame of the second render.
  const Samples on_time = Render({{1000, 1200}}, 3000);
  EXPECT_TRUE(std::equal(late.begin(), late.end(), on_time.begin() + 1000));
  EXPECT_LE(NonSilent(late).first, 2u);
}

// ---- Tones of a fixed length ----

// The same sweep as the window's speaker hands it over: each step a tone of its own length.
Timeline FixedSweep(bool falling, uint64_t stamp_step) {
  Timeline changes;
  for (int step = 1; step <= 200; ++step) {
    const int i = falling ? 201 - step : step;
    changes.push_back({stamp_step * static_cast<uint64_t>(step - 1), static_cast<uint16_t>(25 * i),
                       uint32_t{kFramesPerMs}});
  }
  return changes;
}

TEST(SpeakerSynth, FixedLengthSweepSoundsAsTheSweepWithItsChanges) {
  // Stamped on time, or all at frame 0 as a producer that fell behind would leave them: each
  // step follows the one before whole, and none collapses into the next.
  for (const uint64_t stamp_step : {uint64_t{kFramesPerMs}, uint64_t{0}}) {
    SCOPED_TRACE(stamp_step == 0 ? "every step due at once" : "each step on time");
    const size_t frames = 200 * kFramesPerMs + 4800;
    EXPECT_EQ(Render(FixedSweep(true, stamp_step), frames), Render(Sweep(true, true), frames));
  }
}

TEST(SpeakerSynth, FixedLengthToneIsHeardWholeHoweverLateAndNeverLonger) {
  for (const uint64_t late_frames : {uint64_t{0}, uint64_t{700}, uint64_t{48000}}) {
    SCOPED_TRACE(late_frames);
    auto synth = std::make_unique<SpeakerSynth>();
    constexpr uint64_t kStamp = 480;
    constexpr uint32_t kLength = 200 * kFramesPerMs;
    // Rendered past the tone's stamp before it is pushed, then on for a second with nothing
    // after it: no off change ever comes.
    Samples before(kStamp + late_frames);
    synth->Render(before.data(), before.size());
    ASSERT_TRUE(synth->Push({kStamp, 100, kLength}));
    Samples after(kLength + kAudioRate_hz);
    synth->Render(after.data(), after.size());
    // Exactly the tone between its on and off changes, from the first frame rendered after
    // the push, and silence to the end.
    EXPECT_EQ(after, Render(Tone(0, kLength, 100), after.size()));
  }
}

TEST(SpeakerSynth, ChangeAfterAFixedLengthToneWaitsForItsEnd) {
  // A tone handed over late ends later than its stamp said; what follows it still starts
  // after it, so neither is cut.
  const Samples out = Render({{0, 100, 960}, {480, 1200, 432}}, 4800);
  EXPECT_EQ(out, Render({{0, 100}, {960, 1200}, {960 + 432, 0}}, 4800));
}

TEST(SpeakerSynth, IsQuietOnlyOnceNothingButSilenceIsLeftToRender) {
  auto synth = std::make_unique<SpeakerSynth>();
  Samples out(4800);
  auto render = [&](size_t frames) { synth->Render(out.data(), frames); };
  EXPECT_TRUE(synth->Quiet()) << "before anything";
  ASSERT_TRUE(synth->Push({1000, 1200, 432}));
  EXPECT_FALSE(synth->Quiet()) << "a tone queued";
  render(1000);
  EXPECT_FALSE(synth->Quiet()) << "a tone still to start";
  render(432);
  EXPECT_FALSE(synth->Quiet()) << "its fade-out still to come";
  render(kFade);
  EXPECT_TRUE(synth->Quiet()) << "after its fade-out";
  ASSERT_TRUE(synth->Push({0, 1200}));
  render(4800);
  EXPECT_FALSE(synth->Quiet()) << "a tone left on";
}

// ---- Band limit, clicks, silence ----

TEST(SpeakerSynth, HighToneDoesNotAlias) {
  // 5000 Hz repeats every 48 frames, so all of its aliases fall on whole kHz: the 9th
  // harmonic (45 kHz) folds to 3 kHz, the 7th (35 kHz) to 13 kHz.
  constexpr size_t kFrom = 4800, kLength = 4800;
  const Samples out = Render(Tone(0, 3 * kLength, 5000), 3 * kLength);
  const std::vector<double> rendered(out.begin(), out.end());
  std::vector<double> naive(rendered.size());
  double phase = 0;
  for (double& sample : naive) {
    sample = phase < 0.5 ? kAmplitude : -kAmplitude;
    phase = std::fmod(phase + 5000.0 / kAudioRate_hz, 1.0);
  }

  const double fundamental = Magnitude(rendered, kFrom, kLength, 5000);
  EXPECT_GT(fundamental, 0.9 * kAmplitude);  // a square wave's fundamental is 4/pi of it
  const double naive_fundamental = Magnitude(naive, kFrom, kLength, 5000);
  for (const double alias_hz : {3000.0, 13000.0}) {
    SCOPED_TRACE(alias_hz);
    EXPECT_LT(Decibels(Magnitude(rendered, kFrom, kLength, alias_hz) / fundamental), -30);
    // The measure can tell: an unfiltered square wave fails it.
    EXPECT_GT(Decibels(Magnitude(naive, kFrom, kLength, alias_hz) / naive_fundamental), -30);
  }
}

TEST(SpeakerSynth, StartAndStopAreFadedNotClicked) {
  for (const uint16_t freq_hz : {100, 1200}) {
    SCOPED_TRACE(freq_hz);
    constexpr size_t kOn = 480, kLength = size_t{9} * kFramesPerMs;
    const Samples out = Render(Tone(kOn, kLength, freq_hz), kOn + kLength + 480);
    EXPECT_EQ(out[kOn], 0);
    // The level stays under a ramp that rises from 0 over the fade-in and falls to 0 over
    // the tail after the off change.
    for (size_t k = 0; k <= kFade; ++k) {
      const int ramp = kAmplitude * static_cast<int>(k) / kFade + 1;
      ASSERT_LE(std::abs(out[kOn + k]), ramp) << "fade-in frame " << k;
      ASSERT_LE(std::abs(out[kOn + kLength + kFade - k]), ramp) << "fade-out frame " << k;
    }
    for (size_t i = kOn + kLength + kFade; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
  }
  // At 100 Hz no edge of the wave falls into either fade, so every step there is one step
  // of the ramp, where a hard start or stop would jump by the whole level.
  constexpr size_t kOn = 480, kLength = size_t{9} * kFramesPerMs;
  const Samples out = Render(Tone(kOn, kLength, 100), kOn + kLength + 480);
  for (const size_t from : {kOn, kOn + kLength}) {
    for (size_t i = from; i < from + kFade; ++i) {
      ASSERT_LE(std::abs(out[i + 1] - out[i]), kAmplitude / kFade + 1) << "frame " << i;
    }
  }
}

TEST(SpeakerSynth, SilentWhenOffOrAboveHalfTheRate) {
  for (const uint16_t freq_hz : {0, 24000, 24001, 30000, 65535}) {
    SCOPED_TRACE(freq_hz);
    const Samples out = Render({{0, freq_hz}, {2400, freq_hz}}, 4800);
    EXPECT_EQ(out, Samples(out.size(), 0));
  }
  // Out of range during a tone acts as an off: the tone fades and stays silent.
  const Samples out = Render({{0, 1000}, {960, 30000}}, 4800);
  EXPECT_NE(out[900], 0);
  for (size_t i = 960 + kFade; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
}

TEST(SpeakerSynth, RenderingInChunksGivesTheSameSamples) {
  Timeline timeline = Tone(480, uint64_t{9} * kFramesPerMs, 1200);
  for (const SpeakerChange& change : Tone(2000, uint64_t{200} * kFramesPerMs, 100)) {
    timeline.push_back(change);
  }
  for (SpeakerChange change : Sweep(true, true)) {
    change.frame += 12000;
    timeline.push_back(change);
  }
  const size_t frames = 12000 + 200 * kFramesPerMs + 1000;
  const Samples whole = Render(timeline, frames);

  // As an audio thread does: odd chunk sizes, each change pushed only shortly before it is due.
  auto synth = std::make_unique<SpeakerSynth>();
  Samples chunked;
  size_t next_change = 0;
  const size_t chunk_sizes[] = {1, 7, 480, 1023, 64, 2, 4096};
  for (size_t n = 0; chunked.size() < frames; ++n) {
    const size_t size = std::min(chunk_sizes[n % std::size(chunk_sizes)], frames - chunked.size());
    const uint64_t end = synth->frames_rendered() + size;
    while (next_change < timeline.size() && timeline[next_change].frame < end) {
      ASSERT_TRUE(synth->Push(timeline[next_change++]));
    }
    Samples chunk(size);
    synth->Render(chunk.data(), chunk.size());
    chunked.insert(chunked.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(synth->frames_rendered(), frames);
  EXPECT_EQ(chunked, whole);
}

// ---- The WAV file ----

uint32_t Le(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

std::string Tag(const std::vector<uint8_t>& bytes, size_t at) {
  return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

class WavFile : public ::testing::Test {
 protected:
  std::vector<uint8_t> ReadBack() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  const testing::TempDir dir_{"kotir-wav"};
  const std::string path_ = (dir_.path() / "speaker.wav").string();
};

TEST_F(WavFile, RoundTripsHeaderAndSamples) {
  Samples samples = {0, 1, -1, 32767, -32768, 0x1234, -0x1234};
  const Samples click = Render(Tone(10, uint64_t{9} * kFramesPerMs, 1200), 500);
  samples.insert(samples.end(), click.begin(), click.end());
  ASSERT_TRUE(WriteWav(path_, samples));

  const std::vector<uint8_t> file = ReadBack();
  ASSERT_EQ(file.size(), 44 + 2 * samples.size());
  EXPECT_EQ(Tag(file, 0), "RIFF");
  EXPECT_EQ(Le(file, 4, 4), file.size() - 8);
  EXPECT_EQ(Tag(file, 8), "WAVE");
  EXPECT_EQ(Tag(file, 12), "fmt ");
  EXPECT_EQ(Le(file, 16, 4), 16u);
  EXPECT_EQ(Le(file, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(file, 22, 2), 1u);      // mono
  EXPECT_EQ(Le(file, 24, 4), 48000u);  // frames per second
  EXPECT_EQ(Le(file, 28, 4), 96000u);  // bytes per second
  EXPECT_EQ(Le(file, 32, 2), 2u);      // bytes per frame
  EXPECT_EQ(Le(file, 34, 2), 16u);     // bits per sample
  EXPECT_EQ(Tag(file, 36), "data");
  EXPECT_EQ(Le(file, 40, 4), 2 * samples.size());
  Samples data;
  for (size_t at = 44; at < file.size(); at += 2) {
    data.push_back(static_cast<int16_t>(Le(file, at, 2)));
  }
  EXPECT_EQ(data, samples);
}

TEST_F(WavFile, EmptyRecordingIsAValidFile) {
  ASSERT_TRUE(WriteWav(path_, {}));
  const std::vector<uint8_t> file = ReadBack();
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(Le(file, 4, 4), 36u);
  EXPECT_EQ(Le(file, 40, 4), 0u);
}

TEST(WavWriter, ReportsFailure) {
  const testing::TempDir dir("kotir-wav");
  EXPECT_FALSE(WriteWav((dir.path() / "no_such_directory" / "x.wav").string(), {1, 2, 3}));
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  EXPECT_FALSE(WriteWav("/dev/full", Samples(100000, 7)));
}

}  // namespace
}  // namespace kotir
