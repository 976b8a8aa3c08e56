// The game in a web page; the page starts it at the player's first key or click, with
// --record FILE to keep the game's recording for its download button, or --play FILE to
// replay one it was given, and --lang ru|en for the language the player chose.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "platform/web/web_device.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"
#include "screen/texts.h"

namespace {

constexpr int kRefused = 2;

int Run(const std::vector<std::string>& args) {
  std::string record_path, play_path;
  std::optional<kotir::Language> language;
  // The page's own command line: each option with its value, in any order.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--record") record_path = args[i + 1];
    if (args[i] == "--play") play_path = args[i + 1];
    kotir::Language chosen = kotir::kDefaultLanguage;
    if (args[i] == "--lang" && kotir::ParseLanguage(args[i + 1], chosen)) language = chosen;
  }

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
  // A recording replays in its own language unless the player chose one.
  const kotir::Language run_language = language          ? *language
                                       : replay.language ? *replay.language
                                                         : kotir::kDefaultLanguage;
  kotir::UseLanguage(run_language);

  std::unique_ptr<kotir::RecordingWriter> writer;
  std::unique_ptr<kotir::Device> wrapped;
  if (!record_path.empty()) {
    writer = kotir::RecordingWriter::Create(record_path, market, error, run_language);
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
