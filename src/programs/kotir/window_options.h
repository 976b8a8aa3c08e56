// The command line of the window program, and how it sits over the saved settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/system/daily_market.h"
#include "base/text/language.h"
#include "desktop/settings.h"
#include "machine/seam/device.h"

namespace kotir {

struct WindowOptions {
  bool fullscreen = false;               // -f, --fullscreen
  std::optional<WindowScale> scale;      // --scale
  bool mute = false;                     // --mute
  std::optional<TimeOfDay> time_of_day;  // --time; none: the clock
  bool daily = false;                    // --daily: a date's market
  std::optional<CivilDate> daily_date;   // --daily DATE; none: today's, the local date
  std::optional<Language> language;      // --lang; none: the saved one
  std::string record_path;               // --record: the recording to make
  std::string play_path;                 // --play: the recording to replay
  bool continue_game = false;            // --continue: play a cut game on
  std::string continue_path;             // --continue FILE; empty: the newest cut game kept
  bool resume = false;                   // --resume: --continue, or a new game where none is
  bool results = false;                  // --results: print the results table
  bool help = false;                     // -h, --help
  bool version = false;                  // --version
};

// The usage text, one option a line, in English: Tr(kWindowUsage) in the player's language.
extern const char* const kWindowUsage;

// Parses the arguments after the program name; on a bad command line returns false with a
// one-line reason in `error`. A value comes as the next argument or after '='.
bool ParseWindowOptions(const std::vector<std::string>& args, WindowOptions& options,
                        std::string& error);

// The settings of this run: the saved ones, except where the command line says otherwise.
// (A recording's own language, which its replay keeps unless --lang says otherwise, is the
// program's to apply.)
Settings SettingsForRun(const Settings& saved, const WindowOptions& options);

}  // namespace kotir
