// The game in its window: the command line, the saved settings, then the game, recorded or
// replayed when asked, and its results kept.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "game/state_log.h"
#include "kotir_version.h"
#include "platform/data_files.h"
#include "platform/messages.h"
#include "platform/new_file.h"
#include "platform/printable.h"
#include "platform/process_start.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/window_options.h"
#include "platform/sdl/xdg_dirs.h"
#include "platform/terminal.h"
#include "record/forwarding_device.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"
#include "record/results_log.h"
#include "results_keeper.h"
#include "screen/texts.h"

namespace {

constexpr int kBadCommandLine = 2;

// An answer on standard output that could not be written is no answer.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

std::string ResultsPath() {
  return kotir::ResultsLogPath(std::getenv("XDG_DATA_HOME"),
                               kotir::HomeFolder(kotir::ProcessEnv).c_str());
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

// The game's state at every key read, in the harness's log lines, so that the tests can hold a
// game in the window against its replay in the harness. Off unless KOTIR_STATE_LOG names a
// file, which must not exist yet.
class StateLogger : public kotir::ForwardingDevice {
 public:
  StateLogger(kotir::Device& inner, int fd) : ForwardingDevice(inner), fd_(fd) {}
  ~StateLogger() override { close(fd_); }
  StateLogger(const StateLogger&) = delete;
  StateLogger& operator=(const StateLogger&) = delete;

  void BeforeKeyRead(int keys_read) override {
    Write("{\"keys\":" + std::to_string(keys_read) + "," + kotir::GameStateJsonFields() + "}\n");
    ForwardingDevice::BeforeKeyRead(keys_read);
  }
  void Finish(int exit_code, int keys_read) override {
    Write("{\"keys\":" + std::to_string(keys_read) + ",\"exit\":" + std::to_string(exit_code) +
          "," + kotir::GameStateJsonFields() + "}\n");
    ForwardingDevice::Finish(exit_code, keys_read);
  }

 private:
  // A line a write, so that a killed game leaves whole lines.
  void Write(const std::string& line) const {
    if (write(fd_, line.data(), line.size()) < 0) return;
  }
  int fd_;
};

// After the game's name in the window's title: a replay and its speed, and once the player has
// taken over (Esc, or the recording's end) that the game is theirs.
std::string ReplayTitle(const kotir::PlaybackDevice* playback) {
  if (playback == nullptr) return "";
  if (!playback->replaying()) return kotir::Tr("your game");
  return kotir::Tr("replay at %s× (a key: faster, Esc: your game)",
                   {std::to_string(playback->speed())});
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
    return kBadCommandLine;
  }
  if (options.help) return Answer(kotir::Tr(kotir::kWindowUsage));
  if (options.version) return Answer(std::string("kotir ") + kotir::kVersion + "\n");
  if (options.results) return PrintResults();

  // A recording is checked whole, and a new one made, before any window opens.
  kotir::ScriptFile replay;
  if (!options.play_path.empty() && !kotir::ReadScriptFile(options.play_path, replay, error)) {
    std::fprintf(stderr, "kotir: %s\n", kotir::Tr("refused: %s", {error}).c_str());
    return kBadCommandLine;
  }
  if (!options.play_path.empty() && !replay.complete) {
    std::fprintf(stderr, "kotir: %s\n",
                 kotir::Tr("%s has no end line (the game was cut off); replaying its %s whole keys",
                           {kotir::Printable(options.play_path), std::to_string(replay.keys)})
                     .c_str());
  }
  // The market is fixed once, so that the recording names the time the game reads.
  const kotir::TimeOfDay market = replay.time_of_day    ? *replay.time_of_day
                                  : options.time_of_day ? *options.time_of_day
                                                        : kotir::LocalTimeOfDay();
  const std::filesystem::path config_home = kotir::ConfigHome(kotir::ProcessEnv);
  kotir::Settings saved;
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
  // A recording replays in its own language unless --lang says otherwise.
  const kotir::Language language = options.language  ? *options.language
                                   : replay.language ? *replay.language
                                                     : saved.language;
  kotir::UseLanguage(language);

  std::unique_ptr<kotir::RecordingWriter> writer;
  std::string recording_name;
  if (!options.record_path.empty()) {
    writer = kotir::RecordingWriter::Create(options.record_path, market, error, language);
    if (!writer) {
      std::fprintf(stderr, "kotir: %s\n", error.c_str());
      return kBadCommandLine;
    }
    std::error_code ec;
    recording_name = std::filesystem::absolute(options.record_path, ec).string();
    if (ec) recording_name = options.record_path;
  }
  // A language chosen is kept for the next runs, as the page keeps the player's choice.
  if (options.language && *options.language != saved.language) {
    saved.language = *options.language;
    save_settings();
  }

  kotir::SdlDeviceOptions device_options;
  device_options.settings = kotir::SettingsForRun(saved, options);
  device_options.time_of_day = market;
  // Only what the player switches or chooses is saved: the other options hold for their run.
  device_options.fullscreen_switched = [&saved, &save_settings](bool fullscreen) {
    saved.fullscreen = fullscreen;
    save_settings();
  };
  // Made below, on the window; the window's title says what the replay is doing.
  std::unique_ptr<kotir::PlaybackDevice> playback;
  device_options.title_note = [&playback] { return ReplayTitle(playback.get()); };
  const std::unique_ptr<kotir::Device> window = kotir::MakeSdlDevice(std::move(device_options));
  kotir::Device* device = window.get();
  std::unique_ptr<kotir::RecordingDevice> recorder;
  if (writer) {
    recorder = std::make_unique<kotir::RecordingDevice>(*device, *writer, market, &std::cerr);
    device = recorder.get();
  } else if (!options.play_path.empty()) {
    playback = std::make_unique<kotir::PlaybackDevice>(*device, std::move(replay.script), market);
    device = playback.get();
  }
  kotir::ResultsKeeper keeper(*device, market, recording_name, playback.get(), ResultsPath());
  device = &keeper;
  std::unique_ptr<StateLogger> state_logger;
  if (const char* state_log = std::getenv("KOTIR_STATE_LOG"); state_log != nullptr) {
    const int fd = kotir::CreateNewFile(AT_FDCWD, state_log);
    if (fd < 0) {
      std::fprintf(
          stderr, "kotir: %s\n",
          kotir::Tr("cannot create the state log %s", {kotir::Printable(state_log)}).c_str());
    } else {
      state_logger = std::make_unique<StateLogger>(*device, fd);
      device = state_logger.get();
    }
  }
  return kotir::RunGame(*device);
}
