// The harness's device. Nothing here sleeps or reads the real clock except the time of day,
// so a run depends only on its script, its input and its time of day.
#include "platform/headless/headless_device.h"

#include <istream>
#include <ostream>
#include <utility>

#include "platform/graphics.h"
#include "platform/png_writer.h"
#include "platform/terminal.h"
#include "platform/wav_writer.h"

namespace kotir {

// Plays a scripted run: each request for a key, polled or waited for, goes through Feed, which
// works through the script until a step yields a key or a break, or an idle poll is spent. Sound
// follows a frame counter that Delay alone advances, and the recording is rendered up to that
// counter. A run ends through Finish, or through Stop when a key is wanted and the script has run
// out; both go through EndRun, which writes the log line and then the recording.
HeadlessDevice::HeadlessDevice(HeadlessOptions options) : options_(std::move(options)) {}

void HeadlessDevice::PollKeys(KeyQueue& keys) { Feed(keys, false); }

void HeadlessDevice::WaitKeys(KeyQueue& keys) { Feed(keys, true); }

void HeadlessDevice::Feed(KeyQueue& keys, bool blocking) {
  // Stop takes no key count, so the log line it causes relies on the count saved here.
  keys_read_ = keys.bytes_read();
  // One key at a time: the next one comes only after the program has taken the last.
  if (keys.HasByte() || keys.break_requested()) return;
  for (;;) {
    // Stop throws, so the index below stays within the script.
    if (next_step_ >= options_.script.size()) Stop();
    const ScriptStep& step = options_.script[next_step_];
    switch (step.kind) {
      case ScriptStep::Kind::Shot:
        SaveShot(step.shot_name);
        ++next_step_;
        break;
      case ScriptStep::Kind::Idle:
        // With idle_polls 2, the first two polls return without a key and the third goes on to the
        // next step in the same call. A blocking wait skips whatever polls are left, since nothing
        // else would end it.
        if (!blocking) {
          if (!idle_polls_left_) idle_polls_left_ = step.idle_polls;
          if (*idle_polls_left_ > 0) {
            --*idle_polls_left_;
            return;
          }
        }
        idle_polls_left_.reset();
        ++next_step_;
        break;
      case ScriptStep::Kind::Key:
        keys.Push(step.key);
        ++next_step_;
        return;
      case ScriptStep::Kind::Break:
        keys.RequestBreak();
        ++next_step_;
        return;
    }
  }
}

// The log and recording are written before the throw, while the screen still holds the state for
// the last shot.
void HeadlessDevice::Stop() {
  if (!options_.shots_dir.empty()) SaveShot("end");
  EndRun(kReplayStopExitCode);
  throw ReplayStop{};
}

void HeadlessDevice::Finish(int exit_code, int keys_read) {
  keys_read_ = keys_read;
  EndRun(exit_code);
}

void HeadlessDevice::EndRun(int exit_code) {
  WriteLogLine(keys_read_, exit_code);
  if (options_.log != nullptr) options_.log->flush();
  if (options_.output != nullptr) options_.output->flush();
  if (options_.wav_path.empty()) return;
  CatchUpRecording();
  if (!WriteWav(options_.wav_path, recording_)) {
    Complain("cannot write the recording " + options_.wav_path);
  }
}

void HeadlessDevice::SaveShot(const std::string& name) {
  const std::string path = options_.shots_dir + "/" + name + ".png";
  if (options_.shots_dir.empty()) {
    Complain("shot:" + name + " needs a shots directory");
  } else if (surface_ == nullptr || !WritePng(path, *surface_)) {
    Complain("cannot write the screenshot " + path);
  }
}

void HeadlessDevice::WriteLogLine(int keys_read, std::optional<int> exit_code) {
  keys_read_ = keys_read;
  if (options_.log == nullptr) return;
  std::string line = "{\"keys\":" + std::to_string(keys_read);
  if (exit_code) line += ",\"exit\":" + std::to_string(*exit_code);
  // The callback supplies bare JSON members without a leading comma; an empty string adds nothing,
  // which keeps the line valid.
  if (options_.state_fields) {
    const std::string fields = options_.state_fields();
    if (!fields.empty()) line += "," + fields;
  }
  line += "}\n";
  *options_.log << line;
}

void HeadlessDevice::SetSpeaker(uint16_t freq_hz) {
  // One change is held at a time. A second call before the next Delay replaces the first, which
  // would have lasted zero frames.
  held_change_ = SpeakerChange{clock_frames_, freq_hz};
}

void HeadlessDevice::Delay(uint32_t delay_ms) {
  // Widening before the multiplication keeps long delays from wrapping at 32 bits.
  clock_frames_ += uint64_t{delay_ms} * kFramesPerMs;
  CatchUpRecording();
}

void HeadlessDevice::CatchUpRecording() {
  if (options_.wav_path.empty()) {
    held_change_.reset();
    return;
  }
  // The recording always reaches the clock, so the held change applies from its next frame.
  if (held_change_) {
    // The change must reach the synth before Render, or the new frames would keep the old tone.
    synth_.Push(*held_change_);
    held_change_.reset();
  }
  const size_t done = recording_.size();
  if (done >= clock_frames_) return;
  recording_.resize(clock_frames_);
  // Only the missing tail is rendered: with 100 frames done and the clock at 148, 48 frames go in
  // at offset 100. The pointer is taken after resize, which may move the buffer.
  synth_.Render(recording_.data() + done, recording_.size() - done);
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
      // With value 2, the first two starts fail and the third succeeds.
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
  if (options_.input == nullptr || !std::getline(*options_.input, utf8)) return false;
  // Input with CRLF line ends gives the same text as input with LF.
  if (!utf8.empty() && utf8.back() == '\r') utf8.pop_back();
  return true;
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
