// The harness in a folder of its own.
#include "support/replay_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/png_reader.h"

namespace kotir::testing {

namespace fs = std::filesystem;

namespace {

// Runs the harness in a temporary folder and gathers its output for a test. RunReplay copies the
// title pictures in, completes the arguments, runs the child and only then reads the log, so log
// and log_lines hold the same lines at the same indexes. Screenshots are read from the folder when
// asked for, so the ReplayRun must still exist then.
bool Names(const std::vector<std::string>& args, const std::string& option) {
  for (const std::string& arg : args) {
    if (arg == option || arg.starts_with(option + "=")) return true;
  }
  return false;
}

}  // namespace

fs::path ReplayRun::shot_path(const std::string& name) const {
  return dir.path() / "shots" / (name + ".png");
}

Picture ReplayRun::shot(const std::string& name) const { return ReadShot(shot_path(name)); }

const Json& ReplayRun::last() const {
  if (log.empty()) throw std::out_of_range("the harness wrote no log");
  return log.back();
}

const Json& ReplayRun::before_key(int n) const {
  for (const Json& line : log) {
    // The first match wins, and a line with an exit member is passed over even when its count is
    // n.
    if (line["keys"].number == n && !line.has("exit")) return line;
  }
  // n counts the keys already read, so a miss for n = 4 is reported as key 5.
  throw std::out_of_range("no log line before key " + std::to_string(n + 1));
}

ReplayRun RunReplay(const std::vector<std::string>& args, const std::string& input) {
  ReplayRun run;
  // The program reads its title picture, the original's or the English one, from the folder
  // it runs in.
  for (const char* name : {"Kotir.PCX", "Kotir-en.PCX"}) {
    const fs::path title = fs::path(KOTIR_BUILD_DIR) / name;
    std::error_code ec;
    fs::copy_file(title, run.dir.path() / name, ec);
    EXPECT_FALSE(ec) << "the build draws " << title << ": " << ec.message();
  }

  std::vector<std::string> argv = {KOTIR_REPLAY};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path log_path = run.dir.path() / "log.jsonl";
  // The default is added only when args hold neither --log nor --log=PATH. Reading back below uses
  // log_path alone.
  if (!Names(args, "--log")) argv.insert(argv.end(), {"--log", log_path.string()});
  if (!Names(args, "--shots")) {
    argv.insert(argv.end(), {"--shots", (run.dir.path() / "shots").string()});
  }
  ChildRun child = RunChild(argv, run.dir.path(), input);
  run.exit_code = child.exit_code;
  run.out = std::move(child.out);
  run.err = std::move(child.err);
  EXPECT_EQ(child.signal, 0) << "the harness was ended by signal " << child.signal << ": "
                             << run.err;

  std::istringstream log(ReadFileText(log_path));
  for (std::string line; std::getline(log, line);) {
    if (line.empty()) continue;
    // Parsing comes before the move, which gives the line's text away.
    run.log.push_back(ParseJson(line));
    run.log_lines.push_back(std::move(line));
  }
  return run;
}

}  // namespace kotir::testing
