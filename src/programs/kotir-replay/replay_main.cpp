// kotir-replay: the whole program on the headless device, with scripted keys, screenshots,
// a recording of the speaker and a log of the game's state, for tests and scripted games.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/files/data_files.h"
#include "base/messages/messages.h"
#include "base/system/process_start.h"
#include "kotir_version.h"
#include "programs/kotir-replay/replay_options.h"
#include "replay/headless_replay.h"
#include "run/run.h"

// Runs one headless replay from the command line and returns its exit code. Messages are started
// before parsing because the parser's reasons and the usage text go through Tr. A bad command line
// ends with kRunRefused and the usage on standard error, while help and version answer on standard
// output and end with 0. Otherwise the options are handed over to a HeadlessReplay tied to the
// standard streams.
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

  kotir::HeadlessReplay replay;
  replay.script_path = options.script_path;
  // Moved, not copied: options.script must not be read after this line.
  replay.script = std::move(options.script);
  replay.time_of_day = options.time_of_day;
  replay.daily = options.daily;
  replay.language = options.language;
  replay.graphics = options.graphics;
  replay.shots_dir = options.shots_dir;
  replay.wav_path = options.wav_path;
  replay.record_path = options.record_path;
  replay.state_log_path = options.log_path;
  replay.input = &std::cin;
  replay.output = &std::cout;
  replay.output_is_terminal = isatty(STDOUT_FILENO) != 0;
  replay.errors = &std::cerr;
  replay.usage = kotir::Tr(kotir::kReplayUsage);
  // The replay is given away whole, and the result's exit code becomes that of the process.
  return kotir::ReplayHeadless(std::move(replay)).exit_code;
}
