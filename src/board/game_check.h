// A recording sent to the board, checked and replayed by the board itself: what is kept is the
// result the game's own rules reach with its keys, never what the sender says.
#pragma once

#include <string>
#include <string_view>

#include "base/system/daily_market.h"
#include "record/recording.h"

namespace kotir {

// What a replay reached.
struct ReplayResult {
  bool reached_results = false;  // the game ended at its results screen
  int exit_code = -1;
  int days_played = 0;
  double balance = 0;  // cash, or a debt below 0
  double profit = 0;   // as the results screen shows it
};

// Replays the recording's keys on the headless device, with no waits and no picture drawn.
// Safe to call from several threads at once, each replaying its own game.
ReplayResult CheckGame(const ScriptFile& file);

// The largest recording the board reads, the page's own limit.
inline constexpr size_t kMaxBoardRecordingBytes = 8U << 20;

// What the board makes of a recording: a refusal (a code of the board's interface, its HTTP
// status and the reason), or the date and the result to keep.
struct GameVerdict {
  std::string code;  // empty: to be kept
  int status = 0;
  std::string error;
  CivilDate date;
  ReplayResult result;
};

// Checks `text` as a recording of a date's market open on `today`, then replays it. The
// checks that need no replay come first, so that a refused recording costs no game.
GameVerdict JudgeRecording(std::string_view text, const CivilDate& today);

}  // namespace kotir
