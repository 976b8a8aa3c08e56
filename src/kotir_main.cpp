// The game in its window: the command line, the saved settings, then the game.
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "kotir_version.h"
#include "platform/process_start.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/window_options.h"
#include "platform/sdl/xdg_dirs.h"

namespace {

constexpr int kBadCommandLine = 2;

// An answer on standard output that could not be written is no answer.
int Answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: see process_start.h.
  kotir::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  kotir::WindowOptions options;
  std::string error;
  if (!kotir::ParseWindowOptions(args, options, error)) {
    std::fprintf(stderr, "kotir: %s (kotir --help lists the options)\n", error.c_str());
    return kBadCommandLine;
  }
  if (options.help) return Answer(kotir::kWindowUsage);
  if (options.version) return Answer(std::string("kotir ") + kotir::kVersion + "\n");

  const std::filesystem::path config_home = kotir::ConfigHome(kotir::ProcessEnv);
  kotir::Settings saved;
  if (!config_home.empty()) {
    std::string warning;
    saved = kotir::LoadSettings(config_home, warning);
    if (!warning.empty()) std::fprintf(stderr, "kotir: %s\n", warning.c_str());
  }

  kotir::SdlDeviceOptions device_options;
  device_options.settings = kotir::SettingsForRun(saved, options);
  device_options.time_of_day = options.time_of_day;
  // Only what the player switches is saved: the command line holds for its run alone.
  device_options.fullscreen_switched = [&saved, &config_home](bool fullscreen) {
    saved.fullscreen = fullscreen;
    std::string why;
    if (config_home.empty()) {
      std::fprintf(stderr, "kotir: no home folder to keep the settings in\n");
    } else if (!kotir::SaveSettings(config_home, saved, why)) {
      std::fprintf(stderr, "kotir: %s\n", why.c_str());
    }
  };
  const std::unique_ptr<kotir::Device> device = kotir::MakeSdlDevice(std::move(device_options));
  return kotir::RunGame(*device);
}
