// The command line of kotir-replay.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/daily_market.h"
#include "base/system/time_of_day.h"
#include "base/text/language.h"
#include "devices/headless/headless_device.h"
#include "machine/seam/device.h"
#include "script/key_script.h"

namespace kotir {

struct ReplayOptions {
  std::optional<TimeOfDay> time_of_day;  // --time; none: the real local time
  std::optional<CivilDate> daily;        // --daily: the date whose market is played
  std::vector<ScriptStep> script;        // --keys
  std::string script_path;               // --script: a recording or a script file
  std::string shots_dir;                 // --shots
  std::string wav_path;                  // --wav
  std::string log_path;                  // --log
  std::string record_path;               // --record
  GraphicsScenario graphics;             // --graphics
  std::optional<Language> language;      // --lang; none: the recording's, else the original's
  bool help = false;                     // --help
  bool version = false;                  // --version
};

// The usage text, one option a line.
extern const char* const kReplayUsage;

// Parses the arguments after the program name; on a bad command line returns false and says
// why in `error`. Each option takes its value as the next argument or after '='.
bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions& options,
                        std::string& error);

// ok | absent | missing-driver:N | error:CODE with a negative CODE.
bool ParseGraphicsScenario(std::string_view text, GraphicsScenario& scenario);

}  // namespace kotir
