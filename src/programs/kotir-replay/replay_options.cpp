// Parsing the command line of kotir-replay.
#include "programs/kotir-replay/replay_options.h"

#include <optional>

#include "base/messages/messages.h"
#include "base/system/command_line.h"

namespace kotir {

// Turns the argument list of kotir-replay into ReplayOptions, or into a translated reason in
// `error`. ReadCommandLine splits the arguments by the option table, the loop converts each value
// with the reader for its kind, and the checks after the loop refuse combinations that clash. The
// usage text is only marked for translation here; main passes it through Tr when it is shown.
const char* const kReplayUsage = TrMark(
    "usage: kotir-replay [options]\n"
    "  --time HH:MM:SS.CC    the time of day the program reads (default: the local time)\n"
    "  --daily YYYY-MM-DD    the date's market, the one every program plays for that\n"
    "                        date; the recording says the date\n"
    "  --keys SCRIPT         the keys typed, as white-space separated tokens\n"
    "  --script FILE         the keys (and the time) from a recording or a script file\n"
    "  --shots DIR           where shot:NAME saves NAME.png, and end.png at the script's end\n"
    "  --wav FILE            the speaker as a 48 kHz mono 16-bit WAV file\n"
    "  --log FILE            a JSON line of the game's state at every key and line read\n"
    "  --record FILE         the game's time and keys as a recording, a new file, as\n"
    "                        kotir --record writes it\n"
    "  --graphics ok|absent|missing-driver:N|error:CODE   what graphics start meets\n"
    "  --lang ru|en          the language of the game's texts (default: the recording's,\n"
    "                        else ru, the original's); the game itself is the same in both\n"
    "  --help                this text\n"
    "  --version             the program's version\n"
    "Console line input comes from standard input, console text goes to standard output.\n"
    "Exit code: the program's; 3 when the script runs out, 4 when an output fails.\n");

// Compares the fixed words whole and the two numbered forms by prefix, reading the rest as a
// number: "missing-driver:2" gives {MissingDriver, 2} and "error:-3" gives {Error, -3}. `scenario`
// is assigned only on success, so a refused text leaves it as it was.
bool ParseGraphicsScenario(std::string_view text, GraphicsScenario& scenario) {
  using Kind = GraphicsScenario::Kind;
  constexpr std::string_view kMissing = "missing-driver:";
  constexpr std::string_view kError = "error:";
  if (text == "ok") {
    scenario = {Kind::Ok, 0};
  } else if (text == "absent") {
    scenario = {Kind::Absent, 0};
  } else if (text.starts_with(kMissing)) {
    const auto starts = WholeNumber(text.substr(kMissing.size()), 0, 1'000'000);
    // The range already excludes negative numbers, so the test for a minus sign is there for "-0".
    // It comes second, so the character is looked at only once a number has been read.
    if (!starts || text[kMissing.size()] == '-') return false;
    scenario = {Kind::MissingDriver, *starts};
  } else if (text.starts_with(kError)) {
    // The graphics library's codes are 16-bit and every error is negative.
    const auto code = WholeNumber(text.substr(kError.size()), -32768, -1);
    if (!code) return false;
    scenario = {Kind::Error, *code};
  } else {
    return false;
  }
  return true;
}

// Stops at the first bad value, with the options before it already stored. Conflicts between
// options are tested only after the loop, so the order of the arguments does not matter to them.
bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions& options,
                        std::string& error) {
  static constexpr CommandOption kOptions[] = {
      {"--help", "-h", false}, {"--version", "", false}, {"--time", "", true},
      {"--keys", "", true},    {"--script", "", true},   {"--shots", "", true},
      {"--wav", "", true},     {"--log", "", true},      {"--graphics", "", true},
      {"--lang", "", true},    {"--record", "", true},   {"--daily", "", true},
  };
  options = ReplayOptions{};
  std::vector<GivenOption> given;
  if (!ReadCommandLine(args, kOptions, given, error)) return false;
  for (const auto& [name, value] : given) {
    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--time") {
      TimeOfDay time;
      if (!ReadTimeValue(value, time, error)) return false;
      // Stored only after a successful read, so a filled optional means that --time was given; the
      // check against --daily relies on this.
      options.time_of_day = time;
    } else if (name == "--daily") {
      CivilDate date;
      if (!ReadDateValue(value, date, error)) return false;
      options.daily = date;
    } else if (name == "--lang") {
      // The default is just a starting value for the reader. Without --lang, options.language
      // stays empty, which leaves the choice to the recording.
      Language language = kDefaultLanguage;
      if (!ReadLanguageValue(value, language, error)) return false;
      options.language = language;
    } else if (name == "--keys") {
      if (!ParseKeyScript(value, options.script, error)) return false;
    } else if (name == "--graphics") {
      if (!ParseGraphicsScenario(value, options.graphics)) {
        error =
            Tr("--graphics wants ok, absent, missing-driver:N or error:CODE (CODE below 0), not %s",
               {ShownValue(value)});
        return false;
      }
    } else if (value.empty()) {
      error = Tr("%s needs a file name", {name});
      return false;
    } else if (name == "--shots") {
      options.shots_dir = value;
    } else if (name == "--wav") {
      options.wav_path = value;
    } else if (name == "--script") {
      options.script_path = value;
    } else if (name == "--record") {
      options.record_path = value;
    } else {
      // Only --log remains here. A new name in the table without a branch of its own would end up
      // as the log's path.
      options.log_path = value;
    }
  }
  if (options.daily && options.time_of_day) {
    error = Tr("--daily plays its date's market: it takes no --time");
    return false;
  }
  // This looks at the steps parsed from --keys, not at whether the option was given, so a --keys
  // value that yields no steps does not clash with --script.
  if (!options.script_path.empty() && !options.script.empty()) {
    error = Tr("--script and --keys cannot both give the keys");
    return false;
  }
  // Only steps from --keys can be checked here, since a --script file has not been read yet. The
  // first shot found is the one named: for shot:a followed by shot:b, the reason speaks of shot:a.
  if (options.shots_dir.empty()) {
    for (const ScriptStep& step : options.script) {
      if (step.kind == ScriptStep::Kind::Shot) {
        error = Tr("shot:%s needs --shots DIR", {step.shot_name});
        return false;
      }
    }
  }
  return true;
}

}  // namespace kotir
