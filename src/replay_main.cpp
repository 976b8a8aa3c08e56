// kotir-replay: the whole program on the headless device, with scripted keys, screenshots,
// a recording of the speaker and a log of the game's state, for tests and scripted games.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "game/game_run.h"
#include "game/state_log.h"
#include "kotir_version.h"
#include "platform/data_files.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/replay_options.h"
#include "platform/messages.h"
#include "platform/printable.h"
#include "platform/process_start.h"
#include "record/recording.h"
#include "screen/texts.h"

namespace {

// Turns the command line into a headless device and plays the game on it, returning the game's
// exit status. Options are parsed first, then a script file may fill in the time, language and
// keys, then the outputs are opened. A refusal at any of these steps returns 2 before a device
// exists.
constexpr int kBadCommandLine = 2;

// Returns the status as well as printing, so that a caller can refuse and leave main in one
// statement.
int BadCommandLine(const std::string& why) {
  std::cerr << "kotir-replay: " << why << '\n' << kotir::Tr(kotir::kReplayUsage);
  return kBadCommandLine;
}

}  // namespace

int main(int argc, char** argv) {
  kotir::PrepareProcess();
  kotir::StartMessages(kotir::ExecutablePath());
  const std::vector<std::string> args(argv + 1, argv + argc);
  kotir::ReplayOptions options;
  std::string error;
  if (!kotir::ParseReplayOptions(args, options, error)) return BadCommandLine(error);
  // Asked-for help goes to standard output with status 0; the same text after a mistake goes to
  // standard error with status 2.
  if (options.help) {
    std::cout << kotir::Tr(kotir::kReplayUsage);
    return 0;
  }
  if (options.version) {
    std::cout << "kotir-replay " << kotir::kVersion << '\n';
    return 0;
  }

  // A recording is checked whole before anything is replayed.
  if (!options.script_path.empty()) {
    kotir::ScriptFile file;
    if (!kotir::ReadScriptFile(options.script_path, file, error)) {
      std::cerr << "kotir-replay: " << kotir::Tr("refused: %s", {error}) << '\n';
      return kBadCommandLine;
    }
    // This test must come before the file's time is copied into the options: after that, a
    // recording's own time would look like one given with --time.
    if (file.is_recording && options.time_of_day) {
      return BadCommandLine(kotir::Tr("a recording gives its own time; --time cannot change it"));
    }
    if (file.time_of_day) options.time_of_day = file.time_of_day;
    // A recording replays in the language it was played in, unless told otherwise.
    if (!options.language) options.language = file.language;
    // A cut recording is only warned about, and its whole keys are still played.
    if (!file.complete) {
      std::cerr << "kotir-replay: "
                << kotir::Tr(
                       "%s has no end line (the game was cut off); replaying its %s whole keys",
                       {kotir::Printable(options.script_path), std::to_string(file.keys)})
                << '\n';
    }
    options.script = std::move(file.script);
    // The steps now live in options.script, since the line above moved them out of `file`.
    for (const kotir::ScriptStep& step : options.script) {
      if (step.kind == kotir::ScriptStep::Kind::Shot && options.shots_dir.empty()) {
        return BadCommandLine(kotir::Tr("shot:%s needs --shots DIR",
                                        {kotir::Printable(step.shot_name, kotir::kMaxShownChars)}));
      }
    }
  }

  // Every output is checked before the run, so that a long game does not end in vain.
  if (!options.shots_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.shots_dir, ec);
    // A directory that was already there is accepted too, as only its presence is tested.
    if (!std::filesystem::is_directory(options.shots_dir)) {
      return BadCommandLine(kotir::Tr("cannot make the shots directory %s", {options.shots_dir}));
    }
  }
  // Declared before the device, which keeps a pointer to it, so that it is destroyed after the
  // device.
  std::ofstream log;
  if (!options.log_path.empty()) {
    log.open(options.log_path, std::ios::binary | std::ios::trunc);
    if (!log) return BadCommandLine(kotir::Tr("cannot write the log %s", {options.log_path}));
  }
  // Opening for output empties an existing file, so an earlier recording at this path is gone even
  // if the run then fails.
  if (!options.wav_path.empty() && !std::ofstream(options.wav_path, std::ios::binary)) {
    return BadCommandLine(kotir::Tr("cannot write the recording %s", {options.wav_path}));
  }

  kotir::HeadlessOptions device_options;
  device_options.script = std::move(options.script);
  device_options.time_of_day = options.time_of_day;
  device_options.graphics = options.graphics;
  device_options.shots_dir = options.shots_dir;
  device_options.wav_path = options.wav_path;
  device_options.input = &std::cin;
  device_options.output = &std::cout;
  // False when the output is piped or redirected to a file.
  device_options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  // Null tells the device that no log was asked for, as the stream is opened only when a path is
  // given.
  device_options.log = log.is_open() ? &log : nullptr;
  device_options.log_name = options.log_path;
  device_options.errors = &std::cerr;
  device_options.state_fields = kotir::GameStateJsonFields;

  // The order of choice is the command line, then the script file, then the default.
  kotir::UseLanguage(options.language.value_or(kotir::kDefaultLanguage));
  kotir::HeadlessDevice device(std::move(device_options));
  try {
    return kotir::RunGame(device);
  } catch (const kotir::ReplayStop& stop) {
    return stop.exit_code;
  }
}
