// The game in a web page; the page starts it at the player's first key or click, with
// --record FILE to keep the game's recording (for its download button, and in the browser
// after every key), --continue FILE to play on a game cut off, from the recording it kept, or
// --play FILE to replay one it was given, and --lang ru|en for the language the player chose,
// or --default-lang ru|en for the one kept from an earlier visit (a recording replays in its
// own instead, as run.cpp decides), and --daily YYYY-MM-DD for the page's local date, whose
// market the program makes; the page keeps the results of the games played in it.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/messages/messages.h"
#include "base/system/command_line.h"
#include "devices/web/web_device.h"
#include "devices/web/web_page.h"
#include "game/narration.h"
#include "game/state/game_state.h"
#include "results/share_text.h"
#include "run/run.h"

// Where the game stands, for the page to keep beside the game's recording after each key: it
// calls these between the program's turns (web.cmake exports them), when no key is half
// answered.
extern "C" int kotir_game_day() { return kotir::G.Day; }
extern "C" double kotir_game_balance() { return kotir::G.Balance; }

namespace {

// The web device under the narration's watch, owning it: the base holds it before the
// narration's device is made over it.
struct OwnedWebDevice {
  std::unique_ptr<kotir::Device> web;
};
class PageDevice final : private OwnedWebDevice, public kotir::NarratingDevice {
 public:
  explicit PageDevice(std::unique_ptr<kotir::Device> web_device)
      : OwnedWebDevice{std::move(web_device)}, NarratingDevice(*web) {
    current = this;
  }
  ~PageDevice() override { current = nullptr; }
  PageDevice(const PageDevice&) = delete;
  PageDevice& operator=(const PageDevice&) = delete;

  static PageDevice* current;

 protected:
  void NewsReady() override { kotir_web_news(); }
};
PageDevice* PageDevice::current = nullptr;

// A text the page reads (UTF8ToString) before its next call.
const char* Handed(std::string text) {
  static std::string handed;
  handed = std::move(text);
  return handed.c_str();
}

}  // namespace

// The game in words, for the page's live region and the picture's label (speech.js): what
// changed since the page last asked, a value on demand (company 1 to 4, 5 the cash, 6 the
// profit), the screen's name, and the language they are in. Called between the program's
// turns, they only read the game's state.
extern "C" const char* kotir_game_news() {
  if (PageDevice::current == nullptr) return "";
  return Handed(PageDevice::current->TakeNews());
}
extern "C" const char* kotir_game_reading(int what) { return Handed(kotir::ReadAloud(what)); }
extern "C" const char* kotir_game_screen() { return Handed(kotir::ScreenName()); }
extern "C" const char* kotir_game_language() { return kotir::SpokenLanguage(); }

namespace {

int Run(const std::vector<std::string>& args) {
  kotir::UseMessageLanguage(kotir::PageLanguage());
  kotir::RunSetup setup;
  // The page's own command line: each option with its value, in any order.
  static constexpr kotir::CommandOption kOptions[] = {
      {"--record", "", true}, {"--continue", "", true},     {"--play", "", true},
      {"--lang", "", true},   {"--default-lang", "", true}, {"--daily", "", true}};
  std::vector<kotir::GivenOption> given;
  std::string error;
  if (!kotir::ReadCommandLine(args, kOptions, given, error)) {
    std::fprintf(stderr, "kotir: %s\n", error.c_str());
    return 2;
  }
  for (const auto& [name, value] : given) {
    kotir::Language chosen = kotir::kDefaultLanguage;
    if (name == "--record") setup.record_path = value;
    if (name == "--play") setup.play_path = value;
    if (name == "--continue") {
      setup.play_path = value;
      setup.continue_recording = true;
    }
    if (name == "--daily") {
      kotir::CivilDate date;
      if (!kotir::ReadDateValue(value, date, error)) {
        std::fprintf(stderr, "kotir: %s\n", error.c_str());
        return 2;
      }
      setup.daily = date;
    }
    if (name == "--lang" && kotir::ParseLanguage(value, chosen)) setup.language = chosen;
    if (name == "--default-lang" && kotir::ParseLanguage(value, chosen)) {
      setup.default_language = chosen;
    }
  }
  // The page says what it refuses on its own text panel.
  setup.messages_on_device = true;
  setup.name_play_path = false;
  // The page replays recordings only, as kotir --play does.
  setup.recordings_only = true;
  // The page records every game unasked: a recording it cannot make costs only the download.
  setup.recording_optional = true;
  // The address's ?time=, the page's --time.
  if (int fields[4] = {}; kotir_web_time_of_day(fields) != 0) {
    setup.time_of_day = kotir::TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
  }
  setup.keep_result = [](const kotir::GameResult& result) {
    const int market[4] = {result.market.hour, result.market.minute, result.market.second,
                           result.market.hundredths};
    const std::string daily = result.daily ? kotir::FormatIsoDate(*result.daily) : "";
    kotir_web_game_result(market, result.days_played, result.balance, result.profit,
                          result.game.c_str(), daily.c_str(),
                          kotir::ShareText(result, result.language).c_str());
  };
  // A replay says what it is doing on the page, as in the window's title.
  setup.make_device = [](const std::vector<kotir::ScriptStep>& /*script*/,
                         const kotir::RunProgress& progress,
                         std::string& /*refusal*/) -> std::unique_ptr<kotir::Device> {
    return std::make_unique<PageDevice>(
        kotir::MakeWebDevice([&progress] { return progress.ReplayNote(); }));
  };
  return kotir::Run(std::move(setup));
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
