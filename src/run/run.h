// One run of the game, as every program starts it: the time of day chosen once, a recording
// made or replayed, the state log and the results kept, and the game ended on its device.
// The programs parse their command lines into a RunSetup and hand it over.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/state_log_writer.h"
#include "base/system/daily_market.h"
#include "base/text/language.h"
#include "machine/seam/device.h"
#include "results/results_log.h"
#include "script/key_script.h"

namespace kotir {

class PlaybackDevice;
struct RunSetup;

// What a refused run returns: a bad command line, or a recording that cannot be used.
inline constexpr int kRunRefused = 2;

// What a device may tell the player of the run as it goes.
class RunProgress {
 public:
  // For after the game's name in a title: a replay and its speed, or, once the player has taken
  // over (Esc, or the recording's end), that the game is theirs; empty when nothing replays.
  std::string ReplayNote() const;
  // The key reads that have returned so far, as far as the run has seen: a read is known to
  // have returned once the program polls again, or begins the next.
  int keys_read() const { return keys_read_ != nullptr ? *keys_read_ : 0; }
  // The date whose market is played, once the run knows it (a recording's own wins).
  const std::optional<CivilDate>& daily() const { return daily_; }

 private:
  friend int Run(RunSetup setup);
  std::optional<CivilDate> daily_;
  const PlaybackDevice* playback_ = nullptr;
  const int* keys_read_ = nullptr;  // as the run's watch last heard
};

struct RunSetup {
  std::string program = "kotir";  // names the program in its messages
  std::string usage;              // told after a refused command line, when the program has one

  std::string play_path;           // a recording or script file to play
  std::vector<ScriptStep> script;  // keys given outright, when no file is played
  std::string record_path;         // a recording to make
  // Plays the cut recording play_path on: replayed as fast as a replay goes, then the player's
  // keys appended to it (record_path is then unused).
  bool continue_recording = false;
  std::string state_log_path;  // a new file for the JSON state line at every read; empty: none
  // The state's members on each of those lines, from the programs that keep a state log, so
  // that one without (the page) carries no state as JSON.
  StateLogWriter::Fields state_fields;

  // Makes the device once the run's inputs are checked, with the script it is to play and the
  // run's progress to show; null, with the reason in `refusal`, refuses the command line.
  std::function<std::unique_ptr<Device>(std::vector<ScriptStep> script, const RunProgress& progress,
                                        std::string& refusal)>
      make_device;
  // Hears of a game that reached its results, unless it was only replayed.
  std::function<void(const GameResult& result)> keep_result;

  // The time of day asked for; a script file's own time wins. None: the clock's, read once.
  std::optional<TimeOfDay> time_of_day;
  // The date whose market is played (DailyMarket), instead of a time of day; a script file's own
  // date or time wins. Its recording says the date.
  std::optional<CivilDate> daily;
  // The language asked for; a recording's own otherwise, and else `default_language`.
  std::optional<Language> language;
  Language default_language = kDefaultLanguage;

  // The run's own messages go to the device's console text (the page has no other), which is
  // then made first; otherwise here, and without it to standard error.
  bool messages_on_device = false;
  std::function<void(std::string_view text)> write_messages;
  // A recording gives its own time; asking for another refuses the run.
  bool time_clashes_with_recording = false;
  // Messages name the played file by its path (the page's has no name the player knows).
  bool name_play_path = true;
  // The device plays the script itself (the harness) instead of a playback over it.
  bool device_plays_script = false;
  // play_path must be a recording: a script of keys written by hand is the harness's
  // (kotir-replay --script), and any file at all of words that are key tokens would be one.
  bool recordings_only = false;
  // A recording that cannot be made leaves the game unrecorded instead of refusing the run.
  bool recording_optional = false;
};

// Runs the game as `setup` says and returns the program's exit code.
int Run(RunSetup setup);

}  // namespace kotir
