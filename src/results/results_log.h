// The results log: one line for every game that reached its results screen, appended to a file
// in the XDG data folder, and the table `kotir --results` prints from it, best profit first.
//
// A line: date, market, days, cash or debt, profit, recording and, for a recorded game, the
// game's id, and then, for a game of a date's market, its date (the id left empty for an
// unrecorded one), separated by tabs, then " ~" and the CRC-32 of the line. Each line goes in one
// appending write and is synced, so a crash leaves whole lines; a write that fails is taken back,
// and a line always starts on a line of its own. A line that fails its check or its fields is
// skipped with a warning. A game that cannot have the log's lock in time leaves its line in a
// pending file beside the log, which a later game or start adds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/daily_market.h"
#include "base/text/language.h"
#include "machine/seam/device.h"

namespace kotir {

// The cash every game starts with; the results screen's profit is what the cash gained on it.
inline constexpr double kStartingSum = 5000;

struct GameResult {
  std::string date;  // local time the game ended, YYYY-MM-DD HH:MM (LocalDateTime)
  TimeOfDay market;  // the time of day its prices were drawn from
  int days_played = 0;
  double balance = 0;     // cash, or a debt below 0
  double profit = 0;      // as the results screen shows it, never below 0
  std::string recording;  // the recording's file name; empty when none was made
  // The recorded game, as RecordingWriter::GameId names it: the same for a game and the game
  // played on from its recording, so that it is kept once. Empty when none was made.
  std::string game;
  std::optional<CivilDate> daily;  // the date whose market was played (DailyMarket)
  // The language it was played in, for what is said of it at its end; the log keeps none.
  Language language = kDefaultLanguage;
};

// $XDG_DATA_HOME/kotir/results, or ~/.local/share/kotir/results; empty when neither folder is
// known. A relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string ResultsLogPath(const char* xdg_data_home, const char* home);

// The line for `result`, its newline included.
std::string ResultLine(const GameResult& result);

// Appends the line, making the folders as needed; false with the reason in `error`, and then
// the file is as it was. The log must be a regular file: a FIFO or a device is refused at once.
bool AppendResult(const std::string& path, const GameResult& result, std::string& error);

// How long a game waits for the log's lock before its result is left pending: long enough for
// another game's append, short enough that a stopped program or a stuck network lock cannot
// hold a game at its end.
inline constexpr int kLogLockWaitMs = 2000;

// Beside the log: the results of games that could not have its lock, in the log's own lines,
// until a later game or start adds them.
std::string PendingResultsPath(const std::string& log_path);

// What became of a result handed to KeepResult.
struct KeptResult {
  enum class Where { kLog, kPending, kNowhere };
  Where where = Where::kNowhere;
  size_t pending_added = 0;   // earlier pending results added to the log
  bool already_kept = false;  // the log held the game of `result` before
  std::string error;          // why the result is not in the log, or the pending ones are not
};

// Appends `result` (none: only the pending ones) to the log, and with it the results pending
// beside it, each once: a game the log already holds (a run stopped after adding it, or a game
// played on from its recording after it was kept) is not added again. The lock is tried for
// `lock_wait_ms`, never waited on outright; without it the result is left pending.
KeptResult KeepResult(const std::string& path, const GameResult* result,
                      int lock_wait_ms = kLogLockWaitMs);

// Reads a log a piece at a time, so that a log of any size takes only the memory of its
// results: empty lines are passed over, the first few damaged lines are named by number and
// the rest counted, and a last line without its newline was cut short.
class ResultsParser {
 public:
  static constexpr size_t kNamedDamagedLines = 5;
  // No line of the log is longer: a recording's name, even escaped, is far shorter.
  static constexpr size_t kMaxLineBytes = size_t{64} << 10;

  void Add(std::string_view bytes);
  // At the end of the log: its cut last line and the count of damaged lines not named.
  void Finish();
  const std::vector<std::string>& warnings() const { return warnings_; }
  std::vector<GameResult> TakeResults() { return std::move(results_); }

 private:
  void Damaged();

  std::vector<GameResult> results_;
  std::vector<std::string> warnings_;
  std::string partial_;    // the line being read
  bool overlong_ = false;  // it passed kMaxLineBytes and is no longer kept
  size_t number_ = 0;      // of the last line ended
  size_t damaged_ = 0;
};

// The results in `text`, read as ResultsParser reads them.
std::vector<GameResult> ParseResults(std::string_view text, std::vector<std::string>& warnings);

// The results of the log at `path`; none for a log that does not exist yet. False with the
// reason in `error` when there is a log that cannot be read, or it is no regular file.
bool ReadResultsLog(const std::string& path, std::vector<GameResult>& results,
                    std::vector<std::string>& warnings, std::string& error);

// The table, best profit first (ties: the earlier game first), with column titles in Russian
// and in English; for an empty log, a line that says so.
std::string FormatResultsTable(std::vector<GameResult> results);

}  // namespace kotir
