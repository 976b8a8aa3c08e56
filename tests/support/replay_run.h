// Runs of the harness, kotir-replay, for the tests that play through the whole program: an
// argument list in, the exit code, the console text, the state log and the screenshots out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace kotir::testing {

struct ReplayRun {
  int exit_code = -1;
  std::string out, err;
  std::vector<std::string> log_lines;  // the state log as written, one JSON object a line
  std::vector<Json> log;               // the same lines, read
  TempDir dir{"kotir-replay"};         // where the harness ran; removed with the run

  std::filesystem::path shot_path(const std::string& name) const;
  // The screenshot NAME as colour numbers; a missing one fails the test.
  Picture shot(const std::string& name) const;
  // The last line of the log; throws when there is none.
  const Json& last() const;
  // The state just before the program read its key byte number n + 1.
  const Json& before_key(int n) const;
};

// Runs kotir-replay with `args` in a fresh temporary folder that holds a copy of the title
// picture, with `input` as its console input. Unless `args` name their own, the log goes to
// log.jsonl and the screenshots into shots/ of that folder.
ReplayRun RunReplay(const std::vector<std::string>& args, const std::string& input = "");

}  // namespace kotir::testing
