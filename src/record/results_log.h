// The results log: one line for every game that reached its results screen, appended to a file
// in the XDG data folder, and the table `kotir --results` prints from it, best profit first.
//
// A line: date, market, days, cash or debt, profit and recording, separated by tabs, then " ~"
// and the CRC-32 of the line. Each line goes in one appending write and is synced, so a crash
// leaves whole lines; a line that fails its check or its fields is skipped with a warning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

namespace kotir {

struct GameResult {
  std::string date;  // local time the game ended, YYYY-MM-DD HH:MM (LocalDateTime)
  TimeOfDay market;  // the time of day its prices were drawn from
  int days_played = 0;
  double balance = 0;     // cash, or a debt below 0
  double profit = 0;      // as the results screen shows it, never below 0
  std::string recording;  // the recording's file name; empty when none was made
};

// $XDG_DATA_HOME/kotir/results, or ~/.local/share/kotir/results; empty when neither folder is
// known. A relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string ResultsLogPath(const char* xdg_data_home, const char* home);

// The line for `result`, its newline included.
std::string ResultLine(const GameResult& result);

// Appends the line, making the folders as needed; false with the reason in `error`.
bool AppendResult(const std::string& path, const GameResult& result, std::string& error);

// The results in `text`; each damaged line gives a warning naming its line number instead.
std::vector<GameResult> ParseResults(std::string_view text, std::vector<std::string>& warnings);

// The table, best profit first (ties: the earlier game first), with column titles in Russian
// and in English; for an empty log, a line that says so.
std::string FormatResultsTable(std::vector<GameResult> results);

}  // namespace kotir
