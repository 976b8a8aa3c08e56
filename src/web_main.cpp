// The game in a web page; the page starts it at the player's first key or click, with
// --record FILE to keep the game's recording for its download button, or --play FILE to
// replay one it was given, and --lang ru|en for the language the player chose; the page keeps
// the results of the games played in it.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "game/game_state.h"
#include "platform/messages.h"
#include "platform/web/web_device.h"
#include "platform/web/web_page.h"
#include "record/forwarding_device.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"
#include "screen/texts.h"

namespace {

constexpr int kRefused = 2;

// Hands the page the result of a game as its results screen waits for its key, as the window
// keeps it in its results log: a replay is no new game, unless the player took it over.
class PageResults : public kotir::ForwardingDevice {
 public:
  PageResults(kotir::Device& inner, kotir::TimeOfDay market, const kotir::PlaybackDevice* playback)
      : ForwardingDevice(inner), market_(market), playback_(playback) {}

  void BeforeKeyRead(int keys_read) override {
    if (!kept_ && kotir::G.Day > kotir::kLastDay &&
        (playback_ == nullptr || !playback_->replaying())) {
      kept_ = true;
      const int market[4] = {market_.hour, market_.minute, market_.second, market_.hundredths};
      kotir_web_game_result(market, kotir::G.DaysPlayed, kotir::G.Balance, kotir::G.Profit);
    }
    ForwardingDevice::BeforeKeyRead(keys_read);
  }

 private:
  kotir::TimeOfDay market_;
  const kotir::PlaybackDevice* playback_;
  bool kept_ = false;
};

int Run(const std::vector<std::string>& args) {
  kotir::UseMessageLanguage(kotir::PageLanguage());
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
    page->WriteText("kotir: " + kotir::Tr("refused: %s", {error}) + "\n");
    page->Finish(kRefused, 0);
    return kRefused;
  }
  if (!play_path.empty() && !replay.complete) {
    page->WriteText("kotir: " +
                    kotir::Tr("the recording has no end line (the game was cut off); replaying "
                              "its %s whole keys",
                              {std::to_string(replay.keys)}) +
                    "\n");
  }
  const kotir::TimeOfDay market = replay.time_of_day ? *replay.time_of_day : page->ReadTimeOfDay();
  // A recording replays in its own language unless the player chose one.
  const kotir::Language run_language = language          ? *language
                                       : replay.language ? *replay.language
                                                         : kotir::kDefaultLanguage;
  kotir::UseLanguage(run_language);

  std::unique_ptr<kotir::RecordingWriter> writer;
  std::unique_ptr<kotir::Device> wrapped;
  const kotir::PlaybackDevice* playback = nullptr;
  if (!record_path.empty()) {
    writer = kotir::RecordingWriter::Create(record_path, market, error, run_language);
    if (writer) {
      wrapped = std::make_unique<kotir::RecordingDevice>(*page, *writer, market, nullptr);
    } else {
      page->WriteText("kotir: " + kotir::Tr("%s; the game goes on unrecorded", {error}) + "\n");
    }
  } else if (!play_path.empty()) {
    auto player = std::make_unique<kotir::PlaybackDevice>(*page, std::move(replay.script), market);
    playback = player.get();
    wrapped = std::move(player);
  }
  PageResults results(wrapped ? *wrapped : *page, market, playback);
  return kotir::RunGame(results);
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
