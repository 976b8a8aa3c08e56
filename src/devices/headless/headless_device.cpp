// The harness's device. Nothing here sleeps or reads the real clock except the time of day,
// so a run depends only on its script, its input and its time of day.
#include "devices/headless/headless_device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

#include "base/formats/wav_writer.h"
#include "base/messages/messages.h"
#include "base/system/terminal.h"
#include "base/system/time_of_day.h"
#include "base/text/printable.h"
#include "machine/image/png_writer.h"
#include "machine/kits/graphics.h"

namespace kotir {

namespace {

// The WAV file is written at the speaker's rate, sample for sample.
static_assert(WavWriter::kRate_hz == kAudioRate_hz);

// H:MM:SS of a number of frames.
std::string DurationText(uint64_t frames) {
  const uint64_t seconds = frames / kAudioRate_hz;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned long long>(seconds / 60 % 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

HeadlessDevice::HeadlessDevice(HeadlessOptions options)
    : options_(std::move(options)),
      log_writer_(
          [this](std::string_view line) {
            options_.log->write(line.data(), std::ssize(line));
            return static_cast<bool>(*options_.log);
          },
          options_.state_fields) {
  if (!options_.wav_path.empty()) {
    synth_ = std::make_unique<SpeakerSynth>();
    wav_opened_ = wav_.Open(options_.wav_path, options_.wav_max_frames);
  }
}

void HeadlessDevice::PollKeys(KeySink& keys) { Feed(keys, false); }

void HeadlessDevice::WaitKeys(KeySink& keys) { Feed(keys, true); }

void HeadlessDevice::Feed(KeySink& keys, bool blocking) {
  keys_read_ = keys.keys_read();
  // One key at a time: the next one comes only after the program has taken the last.
  if (keys.Waiting()) return;
  for (;;) {
    switch (script_player_.Step(options_.script, keys, blocking)) {
      case ScriptPlayer::Outcome::kKeyGiven:
      case ScriptPlayer::Outcome::kNothingYet:
        return;
      case ScriptPlayer::Outcome::kShot:
        SaveShot(script_player_.shot_name());
        break;
      case ScriptPlayer::Outcome::kEnd: {
        std::optional<ScriptStep> more;
        if (options_.next_step) more = options_.next_step();
        if (!more) Stop();
        // The steps played are not kept, so that an endless driver needs no growing memory.
        options_.script.assign(1, *std::move(more));
        script_player_.Rewind();
        break;
      }
    }
  }
}

void HeadlessDevice::Stop() {
  if (!options_.shots_dir.empty()) SaveShot("end");
  EndRun(kReplayStopExitCode);
  throw RunStop{kReplayStopExitCode};
}

void HeadlessDevice::Finish(int exit_code, int keys_read) {
  keys_read_ = keys_read;
  EndRun(exit_code);
}

void HeadlessDevice::EndRun(int exit_code) {
  // The recording first, so that the log's end line can tell of its failure.
  if (!options_.wav_path.empty()) {
    CatchUpRecording();
    if (!wav_.Close()) Fail(Tr("cannot write the recording %s", {options_.wav_path}));
  }
  WriteLogLine(keys_read_, exit_code);
  if (options_.output != nullptr) options_.output->flush();
  if (options_.log != nullptr && !options_.log->flush()) {
    Fail(Tr("cannot write the log %s", {options_.log_name}), false);
  }
}

void HeadlessDevice::Fail(const std::string& message, bool log_works) {
  Complain(message);
  if (!failing_) {
    failing_ = true;
    wav_.Close();
    if (log_works && options_.log != nullptr && *options_.log) {
      WriteLogLine(keys_read_, kReplayOutputFailedExitCode);
      options_.log->flush();
    }
    if (options_.output != nullptr) options_.output->flush();
  }
  throw RunStop{kReplayOutputFailedExitCode};
}

void HeadlessDevice::SaveShot(const std::string& name) {
  if (options_.shots_dir.empty()) {
    Fail(Tr("shot:%s needs a shots directory", {Printable(name, kMaxShownChars)}));
  }
  const std::string path = options_.shots_dir + "/" + name + ".png";
  if (surface_ == nullptr || !WritePng(path, *surface_)) {
    Fail(Tr("cannot write the screenshot %s", {Printable(path)}));
  }
}

void HeadlessDevice::WriteLogLine(int keys_read, std::optional<int> exit_code) {
  keys_read_ = keys_read;
  if (options_.log == nullptr) return;
  if (!log_writer_.Write(keys_read, exit_code) && !failing_) {
    Fail(Tr("cannot write the log %s", {options_.log_name}), false);
  }
}

void HeadlessDevice::SetSpeaker(uint16_t freq_hz) {
  held_change_ = SpeakerChange{clock_frames_, freq_hz};
}

void HeadlessDevice::Delay(uint32_t delay_ms) {
  clock_frames_ += uint64_t{delay_ms} * kFramesPerMs;
  CatchUpRecording();
}

void HeadlessDevice::CatchUpRecording() {
  if (options_.wav_path.empty() || failing_) {
    held_change_.reset();
    return;
  }
  if (!wav_opened_) Fail(Tr("cannot write the recording %s", {options_.wav_path}));
  // The recording always reaches the clock, so the held change applies from its next frame.
  if (held_change_) {
    synth_->Push(*held_change_);
    held_change_.reset();
  }
  // Piece by piece to the file, so that hours of sound take no more memory than a click.
  std::array<int16_t, 8192> piece{};
  while (wav_.frames() < clock_frames_) {
    if (wav_.frames_left() == 0) {
      Fail(
          Tr("the recording %s is full at %s, the most that a WAV file holds; the run stops "
             "there",
             {options_.wav_path, DurationText(wav_.frames())}));
    }
    const size_t count = static_cast<size_t>(
        std::min({clock_frames_ - wav_.frames(), uint64_t{piece.size()}, wav_.frames_left()}));
    synth_->Render(piece.data(), count);
    if (!wav_.Append({piece.data(), count})) {
      Fail(Tr("cannot write the recording %s", {options_.wav_path}));
    }
  }
}

TimeOfDay HeadlessDevice::ReadTimeOfDay() {
  if (options_.time_of_day) return *options_.time_of_day;
  return LocalTimeOfDay();
}

bool HeadlessDevice::HasDisplay() {
  return options_.graphics.kind != GraphicsScenario::Kind::Absent;
}

int HeadlessDevice::OpenGraphics(const std::string& /*driver_path*/) {
  switch (options_.graphics.kind) {
    case GraphicsScenario::Kind::Ok:
      return grOk;
    case GraphicsScenario::Kind::Absent:
      return grNotDetected;
    case GraphicsScenario::Kind::MissingDriver:
      if (graphics_starts_ < options_.graphics.value) {
        ++graphics_starts_;
        return grFileNotFound;
      }
      return grOk;
    case GraphicsScenario::Kind::Error:
      return options_.graphics.value;
  }
  return grOk;
}

void HeadlessDevice::WriteText(std::string_view utf8) {
  if (options_.output != nullptr) options_.output->write(utf8.data(), std::ssize(utf8));
}

bool HeadlessDevice::ReadLine(std::string& utf8) {
  return options_.input != nullptr && ReadConsoleLine(*options_.input, utf8);
}

void HeadlessDevice::ClearText() {
  if (options_.output_is_terminal && options_.output != nullptr) {
    *options_.output << kClearScreen << std::flush;
  }
}

void HeadlessDevice::Complain(const std::string& message) {
  if (options_.errors != nullptr) *options_.errors << "kotir-replay: " << message << '\n';
}

}  // namespace kotir
