// The game in its window: the command line and the saved settings; the run itself (recorded
// or replayed when asked, its results kept) is assembled in run/.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/files/data_files.h"
#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/messages/messages.h"
#include "base/system/process_start.h"
#include "base/system/time_of_day.h"
#include "base/text/printable.h"
#include "desktop/game_saves.h"
#include "desktop/known_folders.h"
#include "desktop/settings.h"
#include "desktop/xdg_dirs.h"
#include "devices/sdl/sdl_device.h"
#include "game/state_log.h"
#include "kotir_version.h"
#include "programs/kotir/window_options.h"
#include "record/recording.h"
#include "results/results_log.h"
#include "results/share_text.h"
#include "run/results_file.h"
#include "run/run.h"

namespace {

// An answer on standard output that could not be written is no answer.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

std::string ResultsPath() {
#ifdef _WIN32
  // %LOCALAPPDATA%: the results are this machine's games.
  const std::filesystem::path data = kotir::KnownFolder(kotir::Known::kLocalData);
  return data.empty() ? "" : kotir::PathUtf8(data / "kotir" / "results");
#else
  return kotir::ResultsLogPath(std::getenv("XDG_DATA_HOME"),
                               kotir::HomeFolder(kotir::ProcessEnv).c_str());
#endif
}

int PrintResults() {
  const std::string path = ResultsPath();
  std::vector<kotir::GameResult> results;
  std::vector<std::string> warnings;
  std::string error;
  if (path.empty()) {
    std::fprintf(stderr, "kotir: %s\n", kotir::Tr("no home folder, so no results log"));
  } else if (!kotir::ReadResultsLog(path, results, warnings, error)) {
    std::fprintf(stderr, "kotir: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "kotir: %s: %s\n", kotir::Printable(path).c_str(), warning.c_str());
  }
  return Answer(kotir::FormatResultsTable(std::move(results)));
}

// A new game's recording in the state folder: a free name there, made by the run (which never
// writes over a file); empty when there is no folder to keep it in.
std::string NewSavePath(const std::filesystem::path& folder) {
  if (folder.empty() || !kotir::MakeFolders(folder)) return "";
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < kotir::kMaxNameTries; ++i) {
    const std::filesystem::path path = folder / kotir::SaveName(now, i);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      return kotir::PathUtf8(path);
    }
  }
  return "";
}

// The newest unfinished game in the state folder that reads as a recording to play on. Those
// newer that do not are refused with the reason and set aside, never removed.
std::optional<kotir::KeptGame> PlayableUnfinished(const std::filesystem::path& saves) {
  std::vector<kotir::KeptGame> games = kotir::ListKeptGames(saves);
  while (std::optional<kotir::KeptGame> cut = kotir::NewestUnfinished(games)) {
    kotir::ScriptFile file;
    std::string why;
    if (kotir::ReadScriptFile(cut->path.string(), file, why) && !file.is_recording) {
      why = kotir::Tr("%s is no recording", {kotir::Printable(cut->path.string())});
    }
    // Finished since the folder was read, it is refused later as no game to play on.
    if (why.empty()) return cut;
    const std::filesystem::path aside = kotir::SetAside(cut->path);
    const std::string said = aside.empty()
                                 ? kotir::Tr("refused: %s", {why})
                                 : kotir::Tr("refused: %s; it is set aside as %s",
                                             {why, kotir::Printable(aside.filename().string())});
    std::fprintf(stderr, "kotir: %s\n", said.c_str());
    std::erase_if(games, [&cut](const kotir::KeptGame& game) { return game.path == cut->path; });
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: see process_start.h.
  kotir::PrepareProcess();
  kotir::StartMessages(kotir::ExecutablePath());
  const std::vector<std::string> args(argv + 1, argv + argc);
  kotir::WindowOptions options;
  std::string error;
  if (!kotir::ParseWindowOptions(args, options, error)) {
    std::fprintf(stderr, "kotir: %s\n",
                 kotir::Tr("%s (kotir --help lists the options)", {error}).c_str());
    return kotir::kRunRefused;
  }
  if (options.help) return Answer(kotir::Tr(kotir::kWindowUsage));
  if (options.version) return Answer(std::string("kotir ") + kotir::kVersion + "\n");
  if (options.results) return PrintResults();

  const std::filesystem::path config_home = kotir::ConfigHome(kotir::ProcessEnv);
  kotir::Settings saved;
  // No settings yet: the first run, whose window tells how to switch to English.
  std::error_code no_settings;
  const bool first_run = !config_home.empty() &&
                         !std::filesystem::exists(kotir::SettingsFile(config_home), no_settings) &&
                         !no_settings;
  if (!config_home.empty()) {
    std::string warning;
    saved = kotir::LoadSettings(config_home, warning);
    if (!warning.empty()) std::fprintf(stderr, "kotir: %s\n", warning.c_str());
  }
  const auto save_settings = [&saved, &config_home] {
    std::string why;
    if (config_home.empty()) {
      std::fprintf(stderr, "kotir: %s\n", kotir::Tr("no home folder to keep the settings in"));
    } else if (!kotir::SaveSettings(config_home, saved, why)) {
      std::fprintf(stderr, "kotir: %s\n", why.c_str());
    }
  };
  // A language chosen is kept for the next runs, as the page keeps the player's choice.
  if (options.language && *options.language != saved.language) {
    saved.language = *options.language;
    save_settings();
  }

  // Declared before the run, so that it outlives the window: a result still being kept is
  // waited for only once the window has gone.
  kotir::ResultsKeeper keeper("kotir", ResultsPath());
  keeper.AddPending();

  kotir::RunSetup setup;
  setup.time_of_day = options.time_of_day;
  if (options.daily) setup.daily = options.daily_date.value_or(kotir::LocalDate());
  // A recording replays in its own language unless --lang says otherwise.
  setup.language = options.language;
  setup.default_language = saved.language;
  setup.play_path = options.play_path;
  setup.recordings_only = true;
  setup.record_path = options.record_path;
  // Every game played is kept in the state folder, so that one cut off can be played on; a
  // replay is kept already.
  const std::filesystem::path saves = kotir::SavesFolder(kotir::ProcessEnv);
  // Told on the terminal and in the window's title until the title's key: the original's
  // screens and keys stay as they were.
  std::string unfinished_note;
  if (options.continue_game || options.resume) {
    setup.continue_recording = true;
    setup.play_path = options.continue_path;
    if (setup.play_path.empty()) {
      const std::optional<kotir::KeptGame> cut =
          saves.empty() ? std::nullopt : PlayableUnfinished(saves);
      if (cut) {
        setup.play_path = kotir::PathUtf8(cut->path);
      } else if (options.resume) {
        setup.continue_recording = false;
      } else {
        std::fprintf(
            stderr, "kotir: %s\n",
            kotir::Tr("no unfinished game in %s to continue", {kotir::Printable(saves.string())})
                .c_str());
        return kotir::kRunRefused;
      }
    }
  }
  if (!setup.continue_recording && options.play_path.empty()) {
    const std::vector<kotir::KeptGame> kept =
        saves.empty() ? std::vector<kotir::KeptGame>() : kotir::ListKeptGames(saves);
    if (const std::optional<kotir::KeptGame> cut = kotir::NewestUnfinished(kept)) {
      unfinished_note = kotir::Tr("an unfinished game of %s: kotir --continue plays it on",
                                  {kotir::LocalDateTime(cut->changed)});
      std::fprintf(stderr, "kotir: %s\n", unfinished_note.c_str());
    }
    if (options.record_path.empty()) {
      // Room for the new game within the bound, before it is made.
      kotir::PruneSaves(kept, kotir::kKeptGames - 1);
      setup.record_path = NewSavePath(saves);
      // The player asked for no recording: one that cannot be kept leaves the game unkept.
      setup.recording_optional = true;
      if (setup.record_path.empty()) {
        std::fprintf(stderr, "kotir: %s\n",
                     kotir::Tr("no state folder to keep the game in; it goes unrecorded"));
      }
    }
  }
  // The game's state at every read, so that the tests can hold a game in the window against
  // its replay in the harness.
  if (const char* state_log = std::getenv("KOTIR_STATE_LOG"); state_log != nullptr) {
    setup.state_log_path = state_log;
    setup.state_fields = kotir::GameStateJsonFields;
  }
  // The title says it once the share line of a daily game is on the clipboard.
  std::string shared_note;
  setup.keep_result = [&keeper, &shared_note](const kotir::GameResult& result) {
    keeper.Keep(result);
    const std::string share = kotir::ShareText(result, result.language);
    if (share.empty()) return;
    Answer(share + "\n");
    if (kotir::CopyToClipboard(share)) shared_note = kotir::Tr("the share line is copied");
  };
  // The window starts once the recording is checked, or a new one made.
  setup.make_device = [&](const std::vector<kotir::ScriptStep>& /*script*/,
                          const kotir::RunProgress& progress, std::string& /*refusal*/) {
    kotir::SdlDeviceOptions device_options;
    device_options.settings = kotir::SettingsForRun(saved, options);
    // Only what the player switches or chooses is saved: the other options hold for their run.
    device_options.fullscreen_switched = [&saved, &save_settings](bool fullscreen) {
      saved.fullscreen = fullscreen;
      save_settings();
    };
    device_options.mute_switched = [&saved, &save_settings](bool mute) {
      saved.mute = mute;
      save_settings();
    };
    // Once: the settings it saves make the next run no first one. A replay's language is the
    // recording's, no default to switch.
    if (first_run && !setup.language && saved.language == kotir::Language::kRussian &&
        setup.play_path.empty()) {
      device_options.window_opened = [&save_settings] {
        std::fprintf(stderr, "kotir: %s\n",
                     kotir::Tr("the game is in Russian, as the original; kotir --lang en plays "
                               "it in English"));
        save_settings();
      };
    }
    // The window's title says what the replay is doing.
    device_options.title_note = [&progress, &unfinished_note, &shared_note] {
      std::string note = progress.ReplayNote();
      if (note.empty() && progress.keys_read() == 0) note = unfinished_note;
      if (progress.daily()) {
        std::string daily =
            kotir::Tr("the market of %s", {kotir::FormatIsoDate(*progress.daily())});
        if (!shared_note.empty()) daily += " · " + shared_note;
        note = note.empty() ? daily : daily + " · " + note;
      }
      return note;
    };
    return kotir::MakeSdlDevice(std::move(device_options));
  };
  return kotir::Run(std::move(setup));
}
