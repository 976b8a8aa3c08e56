// A game played on the headless device from its keys to its end, in the calling thread: the
// harness's run, and a server's check of a submitted recording, many at once on threads of
// its own. The picture is drawn only for the screenshots.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/system/daily_market.h"
#include "base/system/time_of_day.h"
#include "base/text/language.h"
#include "devices/headless/headless_device.h"
#include "results/results_log.h"
#include "script/key_script.h"

namespace kotir {

struct HeadlessReplay {
  std::string script_path;               // a recording or a script file; empty: `script`
  std::vector<ScriptStep> script;        // the keys given outright
  std::optional<TimeOfDay> time_of_day;  // a recording gives its own; none: the local time
  std::optional<CivilDate> daily;        // the market of this date instead (DailyMarket)
  std::optional<Language> language;      // none: the recording's, else the original's
  GraphicsScenario graphics;
  std::string shots_dir;    // where shot:NAME and end.png go; empty: none, and no picture drawn
  std::string wav_path;     // the speaker's recording; empty: none
  std::string record_path;  // a new recording of the game; empty: none
  // The JSON line of the game's state at every read, into a file made (or emptied) once the
  // run's inputs are checked, or into a stream of the caller's; neither: no log.
  std::string state_log_path;
  std::ostream* state_log = nullptr;
  std::istream* input = nullptr;    // console line input; none: at its end at once
  std::ostream* output = nullptr;   // console text; none: dropped
  bool output_is_terminal = false;  // then the console's clearing clears it
  // The harness's complaints and the run's own messages (a refused recording, a cut one);
  // none: dropped.
  std::ostream* errors = nullptr;
  std::string usage;  // told after a refused command line, when there is one
};

struct HeadlessOutcome {
  int exit_code = 0;  // the program's, or the run's refusal (2), the script's end (3)...
  // The results the game reached (its date the local time it reached them); none when it
  // ended before them.
  std::optional<GameResult> result;
};

HeadlessOutcome ReplayHeadless(HeadlessReplay replay);

}  // namespace kotir
