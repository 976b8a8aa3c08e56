// kotir-replay: the whole program on the headless device, with scripted keys, screenshots,
// a recording of the speaker and a log of the game's state, for tests and scripted games.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/files/data_files.h"
#include "base/files/file_calls.h"
#include "base/messages/messages.h"
#include "base/system/process_start.h"
#include "base/text/printable.h"
#include "devices/headless/headless_device.h"
#include "game/state_log.h"
#include "kotir_version.h"
#include "programs/kotir-replay/replay_options.h"
#include "run/run.h"

int main(int argc, char** argv) {
  kotir::PrepareProcess();
  kotir::StartMessages(kotir::ExecutablePath());
  const std::vector<std::string> args = kotir::ProgramArguments(argc, argv);
  kotir::ReplayOptions options;
  std::string error;
  if (!kotir::ParseReplayOptions(args, options, error)) {
    std::cerr << "kotir-replay: " << error << '\n' << kotir::Tr(kotir::kReplayUsage);
    return kotir::kRunRefused;
  }
  if (options.help) {
    std::cout << kotir::Tr(kotir::kReplayUsage);
    return 0;
  }
  if (options.version) {
    std::cout << "kotir-replay " << kotir::kVersion << '\n';
    return 0;
  }

  kotir::RunSetup setup;
  setup.program = "kotir-replay";
  setup.usage = kotir::Tr(kotir::kReplayUsage);
  setup.time_of_day = options.time_of_day;
  setup.time_clashes_with_recording = true;
  setup.language = options.language;
  setup.play_path = options.script_path;
  setup.script = std::move(options.script);
  setup.record_path = options.record_path;
  setup.device_plays_script = true;
  std::ofstream log;
  setup.make_device = [&options, &log](std::vector<kotir::ScriptStep> script,
                                       const kotir::RunProgress& /*progress*/,
                                       std::string& refusal) -> std::unique_ptr<kotir::Device> {
    for (const kotir::ScriptStep& step : script) {
      if (step.kind == kotir::ScriptStep::Kind::Shot && options.shots_dir.empty()) {
        refusal = kotir::Tr("shot:%s needs --shots DIR",
                            {kotir::Printable(step.shot_name, kotir::kMaxShownChars)});
        return nullptr;
      }
    }
    // Every output is checked before the run, so that a long game does not end in vain.
    if (!options.shots_dir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(kotir::Utf8Path(options.shots_dir), ec);
      if (!std::filesystem::is_directory(kotir::Utf8Path(options.shots_dir), ec)) {
        refusal = kotir::Tr("cannot make the shots directory %s", {options.shots_dir});
        return nullptr;
      }
    }
    if (!options.log_path.empty()) {
      log.open(kotir::Utf8Path(options.log_path), std::ios::binary | std::ios::trunc);
      if (!log) {
        refusal = kotir::Tr("cannot write the log %s", {options.log_path});
        return nullptr;
      }
    }
    if (!options.wav_path.empty() &&
        !std::ofstream(kotir::Utf8Path(options.wav_path), std::ios::binary)) {
      refusal = kotir::Tr("cannot write the recording %s", {options.wav_path});
      return nullptr;
    }
    kotir::HeadlessOptions device_options;
    device_options.script = std::move(script);
    device_options.graphics = options.graphics;
    device_options.shots_dir = options.shots_dir;
    device_options.always_draw = false;
    device_options.wav_path = options.wav_path;
    device_options.input = &std::cin;
    device_options.output = &std::cout;
    device_options.output_is_terminal = isatty(STDOUT_FILENO) != 0;
    device_options.log = log.is_open() ? &log : nullptr;
    device_options.log_name = options.log_path;
    device_options.errors = &std::cerr;
    device_options.state_fields = kotir::GameStateJsonFields;
    return std::make_unique<kotir::HeadlessDevice>(std::move(device_options));
  };
  return kotir::Run(std::move(setup));
}
