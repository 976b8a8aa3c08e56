// Parsing the window program's command line.
#include "programs/kotir/window_options.h"

#include "base/messages/messages.h"
#include "base/system/command_line.h"
#include "base/system/time_of_day.h"

namespace kotir {

// Turns the window program's arguments into one set of options and lays those over the saved
// settings for a single run. Parsing goes in two passes: the first takes out the two options whose
// value may be missing, the second hands what remains to the table-driven command-line reader and
// stores each result. Only then are combinations checked, so the order of the arguments does not
// decide what clashes. The settings are merged in a separate step that relies on the options
// telling "not given" apart from a given value.
const char* const kWindowUsage = TrMark(
    "usage: kotir [options]\n"
    "  -f, --fullscreen      start in fullscreen (F11 or Alt+Enter switch it)\n"
    "  --scale N|fit|auto    the picture N times (1 to 16), as large as fits, or (the\n"
    "                        default) in whole steps where they fill three quarters\n"
    "                        of the height, else as large as fits\n"
    "  --mute                no sound (Ctrl+0 switches the sound off and on)\n"
    "  --lang ru|en          the game's texts in Russian (the original's) or in\n"
    "                        English; the choice is kept for the next runs\n"
    "  --time HH:MM:SS.CC    the time of day the game reads, which seeds its market\n"
    "                        (default: the clock), to play a market again or share it\n"
    "  --daily [DATE]        today's market (or that of DATE, YYYY-MM-DD): the same\n"
    "                        for every player of that date\n"
    "  --record FILE         write the game's time and keys to FILE, a new file, as\n"
    "                        it goes\n"
    "  --play FILE           replay a recording at its pace; a key speeds it up, Esc\n"
    "                        hands the game over to you\n"
    "  --continue [FILE]     play on the last game that did not reach its results\n"
    "                        (or FILE): replayed at once, then yours, in the same\n"
    "                        recording\n"
    "  --resume              the same, or a new game where there is none to play on\n"
    "  --results             the results of the games played, best profit first\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "Fullscreen, scale, mute and the language are read from\n"
    "$XDG_CONFIG_HOME/kotir/settings (else ~/.config/kotir/settings), where switching\n"
    "fullscreen or the sound and --lang are kept; the other options hold for their\n"
    "run only. Every game that reaches its results is kept in\n"
    "$XDG_DATA_HOME/kotir/results (else ~/.local/share/kotir/results). Every game is\n"
    "recorded in $XDG_STATE_HOME/kotir/ (else ~/.local/state/kotir/), the last 100\n"
    "games kept, unless --record names the file. F12 or PrintScreen saves a\n"
    "screenshot into the kotir folder of the pictures folder, else into the current\n"
    "folder.\n");

bool ParseWindowOptions(const std::vector<std::string>& args, WindowOptions& options,
                        std::string& error) {
  // Long name, short name, and whether a value must follow. The loop over the results compares
  // long names only, so each row here needs its own branch there.
  static constexpr CommandOption kOptions[] = {
      {"--fullscreen", "-f", false}, {"--mute", "", false},    {"--help", "-h", false},
      {"--version", "", false},      {"--results", "", false}, {"--scale", "", true},
      {"--time", "", true},          {"--record", "", true},   {"--play", "", true},
      {"--lang", "", true},          {"--resume", "", false},
  };
  // Whatever the caller passed in is dropped first, since the checks below take an empty path or
  // an unset optional to mean "not given". After a false return the options may be half filled.
  options = WindowOptions{};
  // --continue and --daily take a value or none, which the command-line reader has no way for:
  // they are taken out first, with the value after them when that is no option.
  std::vector<std::string> rest;
  bool daily_twice = false;
  // Returns false only for a date that cannot be read. An empty value means no date was named and
  // leaves daily_date unset. The repeat test must come before the flag is set: the first call
  // finds it false, a second finds it true.
  auto daily = [&](std::string_view value) {
    daily_twice = daily_twice || options.daily;
    options.daily = true;
    if (value.empty()) return true;
    CivilDate date;
    if (!ReadDateValue(value, date, error)) return false;
    options.daily_date = date;
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--daily") {
      // With "--daily 2024-01-05 --mute" the date is taken and the index moves past it; with
      // "--daily --mute" nothing is taken and --mute is read on the next turn.
      const bool has_value = i + 1 < args.size() && !args[i + 1].starts_with("-");
      if (!daily(has_value ? std::string_view(args[++i]) : std::string_view())) return false;
    } else if (args[i].starts_with("--daily=")) {
      const std::string_view value =
          std::string_view(args[i]).substr(std::string_view("--daily=").size());
      // Must be refused here, as the lambda would take the empty value for a plain --daily.
      if (value.empty()) {
        error = Tr("--daily wants a date YYYY-MM-DD of the calendar, not %s", {ShownValue(value)});
        return false;
      }
      if (!daily(value)) return false;
    } else if (args[i] == "--continue") {
      options.continue_game = true;
      // A file name that starts with a dash is not taken from the next argument; it has to be
      // given after the equals sign.
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) options.continue_path = args[++i];
    } else if (args[i].starts_with("--continue=")) {
      options.continue_game = true;
      options.continue_path = args[i].substr(std::string_view("--continue=").size());
      if (options.continue_path.empty()) {
        error = Tr("%s needs a file name", {std::string("--continue")});
        return false;
      }
    } else {
      rest.push_back(args[i]);
    }
  }
  // Reported only after the whole first pass, so an unreadable date or an empty --continue= is
  // named first.
  if (daily_twice) {
    error = Tr("%s is given twice", {std::string("--daily")});
    return false;
  }
  std::vector<GivenOption> given;
  if (!ReadCommandLine(rest, kOptions, given, error)) return false;
  for (const auto& [name, value] : given) {
    if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--mute") {
      options.mute = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--results") {
      options.results = true;
    } else if (name == "--resume") {
      options.resume = true;
    } else if (name == "--scale") {
      WindowScale scale;
      if (!ParseWindowScale(value, scale)) {
        error = Tr("--scale wants a whole number from 1 to %s, fit or auto, not %s",
                   {std::to_string(kMaxWholeScale), ShownValue(value)});
        return false;
      }
      options.scale = scale;
    } else if (name == "--lang") {
      // Only a starting value for the reader: options.language stays unset unless --lang was
      // given, and the saved language then holds.
      Language language = kDefaultLanguage;
      if (!ReadLanguageValue(value, language, error)) return false;
      options.language = language;
    } else if (name == "--record" || name == "--play") {
      // An empty path would pass for an option not given, both in the checks below and to the
      // caller.
      if (value.empty()) {
        error = Tr("%s needs a file name", {name});
        return false;
      }
      (name == "--record" ? options.record_path : options.play_path) = value;
    } else {
      // Reached by --time alone, the one name left of the table. A new option without a branch
      // above would have its value read as a time of day.
      TimeOfDay time;
      if (!ReadTimeValue(value, time, error)) return false;
      options.time_of_day = time;
    }
  }
  if (options.resume && options.continue_game) {
    error =
        Tr("--resume is --continue, or a new game where there is nothing to continue: give "
           "one of them");
    return false;
  }
  // --resume falls under the same limits, so "--resume --time 10:00:00.00" is refused too, with
  // the message that names --continue.
  if ((options.continue_game || options.resume) &&
      (!options.play_path.empty() || !options.record_path.empty() || options.time_of_day)) {
    error =
        Tr("--continue plays its recording's own game on: it takes no --play, --record or "
           "--time");
    return false;
  }
  // --record is absent from this list: a date's market may be recorded to a named file.
  if (options.daily && (options.time_of_day || !options.play_path.empty() ||
                        options.continue_game || options.resume)) {
    error =
        Tr("--daily plays its date's market: it takes no --time, and a recording played or "
           "played on has its own");
    return false;
  }
  // --play together with --continue, --resume or --daily has been refused by now, which leaves
  // these two.
  if (!options.play_path.empty() && (!options.record_path.empty() || options.time_of_day)) {
    error = Tr("--play replays its recording's own game: it takes neither --record nor --time");
    return false;
  }
  return true;
}

Settings SettingsForRun(const Settings& saved, const WindowOptions& options) {
  Settings run = saved;
  // The two flags can only switch something on: with mute saved as true and no --mute given, the
  // run stays muted.
  if (options.fullscreen) run.fullscreen = true;
  if (options.scale) run.scale = *options.scale;
  if (options.mute) run.mute = true;
  if (options.language) run.language = *options.language;
  return run;
}

}  // namespace kotir
