// The harness's run on the headless device: every output checked before the game starts, so
// that a long game does not end in vain.
#include "replay/headless_replay.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>
#include <utility>

#include "base/files/file_calls.h"
#include "base/messages/messages.h"
#include "base/text/printable.h"
#include "game/state_log.h"
#include "run/run.h"

namespace kotir {

// Turns one replay request into a RunSetup and hands it to Run, whose return value becomes the
// exit code. The game's result comes back separately, through the keep_result callback, so it
// stays empty if that is not called. The callbacks refer to locals of this function, which must
// therefore outlive the Run call.
HeadlessOutcome ReplayHeadless(HeadlessReplay replay) {
  HeadlessOutcome outcome;
  RunSetup setup;
  setup.program = "kotir-replay";
  setup.usage = replay.usage;
  setup.time_of_day = replay.time_of_day;
  setup.daily = replay.daily;
  setup.time_clashes_with_recording = true;
  setup.language = replay.language;
  setup.play_path = replay.script_path;
  setup.script = std::move(replay.script);
  setup.record_path = replay.record_path;
  setup.device_plays_script = true;
  std::ostream* errors = replay.errors;
  setup.write_messages = [errors](std::string_view text) {
    if (errors != nullptr) errors->write(text.data(), std::ssize(text));
  };
  setup.keep_result = [&outcome](const GameResult& result) { outcome.result = result; };
  std::ofstream log_file;
  // Returns null with the reason in `refusal` when an output cannot be used. The device gets only
  // a pointer to log_file, so the stream is declared outside this callback and stays open after it
  // returns.
  setup.make_device = [&replay, &log_file](std::vector<ScriptStep> script,
                                           const RunProgress& /*progress*/,
                                           std::string& refusal) -> std::unique_ptr<Device> {
    // Walks the parameter, because replay.script was already moved into the setup.
    for (const ScriptStep& step : script) {
      if (step.kind == ScriptStep::Kind::Shot && replay.shots_dir.empty()) {
        refusal = Tr("shot:%s needs --shots DIR", {Printable(step.shot_name, kMaxShownChars)});
        return nullptr;
      }
    }
    if (!replay.shots_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(Utf8Path(replay.shots_dir), ec);
      // The directory's presence decides, not the error code, so one that already exists passes.
      if (!std::filesystem::is_directory(Utf8Path(replay.shots_dir), ec)) {
        refusal = Tr("cannot make the shots directory %s", {replay.shots_dir});
        return nullptr;
      }
    }
    // A log path wins over the caller's stream when both are given.
    std::ostream* log = replay.state_log;
    if (!replay.state_log_path.empty()) {
      log_file.open(Utf8Path(replay.state_log_path), std::ios::binary | std::ios::trunc);
      if (!log_file) {
        refusal = Tr("cannot write the log %s", {replay.state_log_path});
        return nullptr;
      }
      log = &log_file;
    }
    // The temporary stream closes at once: it proves the path can be written, and leaves an empty
    // file there.
    if (!replay.wav_path.empty() && !std::ofstream(Utf8Path(replay.wav_path), std::ios::binary)) {
      refusal = Tr("cannot write the recording %s", {replay.wav_path});
      return nullptr;
    }
    HeadlessOptions options;
    options.script = std::move(script);
    options.graphics = replay.graphics;
    options.shots_dir = replay.shots_dir;
    options.always_draw = false;
    options.wav_path = replay.wav_path;
    options.input = replay.input;
    options.output = replay.output;
    options.output_is_terminal = replay.output_is_terminal;
    options.log = log;
    options.log_name = replay.state_log_path;
    options.errors = replay.errors;
    options.state_fields = GameStateJsonFields;
    return std::make_unique<HeadlessDevice>(std::move(options));
  };
  outcome.exit_code = Run(std::move(setup));
  return outcome;
}

}  // namespace kotir
