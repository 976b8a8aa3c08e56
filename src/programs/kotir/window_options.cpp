// Parsing the window program's command line.
#include "programs/kotir/window_options.h"

#include "base/messages/messages.h"
#include "base/system/time_of_day.h"

namespace kotir {

const char* const kWindowUsage = TrMark(
    "usage: kotir [options]\n"
    "  -f, --fullscreen      start in fullscreen (F11 or Alt+Enter switch it)\n"
    "  --scale N|fit|auto    the picture N times (1 to 16), as large as fits, or as large as\n"
    "                        fits in whole steps where they fill the screen well (the default)\n"
    "  --mute                no sound\n"
    "  --lang ru|en          the game's texts in Russian (the original's) or in English;\n"
    "                        the choice is kept for the next runs\n"
    "  --time HH:MM:SS.CC    the time of day the game reads, which seeds its market\n"
    "                        (default: the clock), to play a market again or share it\n"
    "  --record FILE         write the game's time and keys to FILE, a new file, as it goes\n"
    "  --play FILE           replay a recording at its pace; a key speeds it up, Esc hands\n"
    "                        the game over to you\n"
    "  --results             the results of the games played, best profit first\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "Fullscreen, scale, mute and the language are read from $XDG_CONFIG_HOME/kotir/settings\n"
    "(else ~/.config/kotir/settings), where switching fullscreen and --lang are kept; the\n"
    "other options hold for their run only. Every game that reaches its results is kept in "
    "$XDG_DATA_HOME/kotir/results\n"
    "(else ~/.local/share/kotir/results). F12 or PrintScreen saves a screenshot into the kotir "
    "folder of the pictures\n"
    "folder, else into the current folder.\n");

namespace {

// A typed argument as it may be shown in the one line of an error: no control character
// breaks the line or reaches the terminal.
std::string Shown(const std::string& text) {
  std::string shown = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown + "'";
}

}  // namespace

bool ParseWindowOptions(const std::vector<std::string>& args, WindowOptions& options,
                        std::string& error) {
  options = WindowOptions{};
  bool seen_scale = false, seen_time = false, seen_record = false, seen_play = false,
       seen_lang = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (name == "-f" || name == "--fullscreen") {
      options.fullscreen = true;
      continue;
    }
    if (name == "--mute") {
      options.mute = true;
      continue;
    }
    if (name == "-h" || name == "--help") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name == "--results") {
      options.results = true;
      continue;
    }
    std::optional<std::string> value;
    if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    bool* seen = nullptr;
    if (name == "--scale") {
      seen = &seen_scale;
    } else if (name == "--time") {
      seen = &seen_time;
    } else if (name == "--record") {
      seen = &seen_record;
    } else if (name == "--play") {
      seen = &seen_play;
    } else if (name == "--lang") {
      seen = &seen_lang;
    } else if (name.starts_with("-")) {
      error = Tr("unknown option %s", {Shown(args[i])});
      return false;
    } else {
      error = Tr("unexpected argument %s", {Shown(name)});
      return false;
    }
    if (*seen) {
      error = Tr("%s is given twice", {name});
      return false;
    }
    *seen = true;
    if (!value) {
      if (i + 1 == args.size()) {
        error = Tr("%s needs a value", {name});
        return false;
      }
      value = args[++i];
    }
    if (name == "--scale") {
      WindowScale scale;
      if (!ParseWindowScale(*value, scale)) {
        error = Tr("--scale wants a whole number from 1 to %s, fit or auto, not %s",
                   {std::to_string(kMaxWholeScale), Shown(*value)});
        return false;
      }
      options.scale = scale;
    } else if (name == "--lang") {
      Language language = kDefaultLanguage;
      if (!ParseLanguage(*value, language)) {
        error = Tr("--lang wants ru or en, not %s", {Shown(*value)});
        return false;
      }
      options.language = language;
    } else if (name == "--record" || name == "--play") {
      if (value->empty()) {
        error = Tr("%s needs a file name", {name});
        return false;
      }
      (name == "--record" ? options.record_path : options.play_path) = *value;
    } else {
      TimeOfDay time;
      if (!ParseTimeOfDay(*value, time)) {
        error = Tr("--time wants HH:MM:SS.CC, not %s", {Shown(*value)});
        return false;
      }
      options.time_of_day = time;
    }
  }
  if (!options.play_path.empty() && (!options.record_path.empty() || options.time_of_day)) {
    error = Tr("--play replays its recording's own game: it takes neither --record nor --time");
    return false;
  }
  return true;
}

Settings SettingsForRun(const Settings& saved, const WindowOptions& options) {
  Settings run = saved;
  if (options.fullscreen) run.fullscreen = true;
  if (options.scale) run.scale = *options.scale;
  if (options.mute) run.mute = true;
  if (options.language) run.language = *options.language;
  return run;
}

}  // namespace kotir
