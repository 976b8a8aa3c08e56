// The game in a web page; the page starts it at the player's first key or click, with
// --record FILE to keep the game's recording for its download button, or --play FILE to
// replay one it was given.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "platform/messages.h"
#include "platform/web/web_device.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"

namespace {

constexpr int kRefused = 2;

int Run(const std::vector<std::string>& args) {
  kotir::UseMessageLanguage(kotir::PageLanguage());
  std::string record_path, play_path;
  if (args.size() == 2 && args[0] == "--record") record_path = args[1];
  if (args.size() == 2 && args[0] == "--play") play_path = args[1];

  const std::unique_ptr<kotir::Device> page = kotir::MakeWebDevice();
  kotir::ScriptFile replay;
  std::string error;
  if (!play_path.empty() && !kotir::ReadScriptFile(play_path, replay, error)) {
    page->WriteText("kotir: refused: " + error + "\n");
    page->Finish(kRefused, 0);
    return kRefused;
  }
  if (!play_path.empty() && !replay.complete) {
    page->WriteText("kotir: the recording has no end line (the game was cut off); replaying its " +
                    std::to_string(replay.keys) + " whole keys\n");
  }
  const kotir::TimeOfDay market = replay.time_of_day ? *replay.time_of_day : page->ReadTimeOfDay();

  std::unique_ptr<kotir::RecordingWriter> writer;
  std::unique_ptr<kotir::Device> wrapped;
  if (!record_path.empty()) {
    writer = kotir::RecordingWriter::Create(record_path, market, error);
    if (writer) {
      wrapped = std::make_unique<kotir::RecordingDevice>(*page, *writer, market, nullptr);
    } else {
      page->WriteText("kotir: " + error + "; the game goes on unrecorded\n");
    }
  } else if (!play_path.empty()) {
    wrapped = std::make_unique<kotir::PlaybackDevice>(*page, std::move(replay.script), market);
  }
  return kotir::RunGame(wrapped ? *wrapped : *page);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    // Out of memory before the game could start: nothing else of ours throws.
    std::fprintf(stderr, "kotir: %s\n", e.what());
    return 1;
  }
}
