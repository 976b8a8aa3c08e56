// Writing, reading and printing the results log.
#include "record/results_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/decimal.h"
#include "platform/time_of_day.h"
#include "record/line_check.h"
#include "record/recording.h"

namespace kotir {

namespace {

// Keeps finished games as a text log, one line per game, and turns that log into a table.
// ResultLine joins six tab-separated fields and adds a CRC-32 of them; AppendResult puts the line
// at the end of the log. ParseResults goes the other way, handing each whole line to ParseLine,
// which checks the CRC before it looks at a field. Names are escaped on the way into the log,
// unescaped on reading, and escaped again by FormatResultsTable for the terminal.
constexpr size_t kFields = 6;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Tabs, newlines, backslashes and other control bytes of a file name, escaped, so that a name
// can neither split a line nor reach the terminal as a control sequence.
std::string Escape(std::string_view text) {
  // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable. A newline, 0x0A, becomes
  // \x0a: high digit 0, low digit 10, which is 'a'.
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes Escape. A backslash that starts neither a doubled backslash nor \x with two lowercase hex
// digits gives nullopt, and ParseLine then refuses the whole line.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x') {
      const size_t high = kHexDigits.find(text[i + 2]);
      const size_t low = kHexDigits.find(text[i + 3]);
      if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      // Skips x and both digits; the loop's own ++i steps over the backslash's place.
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string Money(double value) {
  // Negative zero compares equal to zero, so this assignment drops its sign.
  if (value == 0) value = 0;  // no "-0.00"
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::optional<double> ParseMoney(std::string_view text) {
  const std::optional<double> value = ReadDecimal(text);
  // A NaN would break the ordering that the sort by profit in FormatResultsTable relies on.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Tests the shape alone, byte by byte: a 'd' stands for one digit, anything else for itself.
// Month, day and hour ranges are not looked at.
bool IsDate(std::string_view text) {
  // YYYY-MM-DD HH:MM
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// Gives a result only if the check and every field hold; one bad field refuses the line. The
// fields are views into `line`, so the text kept in the result is copied out.
std::optional<GameResult> ParseLine(std::string_view line) {
  const std::optional<CheckedLine> checked = SplitCheck(line);
  if (!checked || Crc32(checked->text) != checked->check) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = checked->text;
  for (size_t tab = rest.find('\t'); tab != std::string_view::npos; tab = rest.find('\t')) {
    fields.push_back(rest.substr(0, tab));
    rest.remove_prefix(tab + 1);
  }
  // What follows the last tab is a field too, even when empty: five tabs make the six fields.
  fields.push_back(rest);
  if (fields.size() != kFields) return std::nullopt;
  GameResult result;
  int days = 0;
  const std::string_view days_text = fields[2];
  // from_chars stops at the first character it cannot use, so "12x" would give 12; the test below
  // that ptr reached the end refuses it.
  const auto days_parsed =
      std::from_chars(days_text.data(), days_text.data() + days_text.size(), days);
  const std::optional<double> balance = ParseMoney(fields[3]);
  const std::optional<double> profit = ParseMoney(fields[4]);
  const std::optional<std::string> recording = Unescape(fields[5]);
  if (!IsDate(fields[0]) || !ParseTimeOfDay(fields[1], result.market) || days_text.empty() ||
      days_parsed.ec != std::errc() || days_parsed.ptr != days_text.data() + days_text.size() ||
      days < 0 || days > 999 || !balance || !profit || !recording) {
    return std::nullopt;
  }
  result.date = std::string(fields[0]);
  result.days_played = days;
  result.balance = *balance;
  result.profit = *profit;
  result.recording = *recording;
  return result;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "Дни" is six bytes but counts
// 3. std::string::size would misalign the Russian headings.
size_t CodePoints(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

struct Column {
  std::string_view russian, english;
  bool right_aligned;
};

// The order must match the cells FormatResultsTable puts in each row, which it indexes by column
// number.
constexpr Column kColumns[] = {
    {"Дата", "Date", false},     {"Рынок", "Market", false},
    {"Дни", "Days", true},       {"Наличность/долг", "Cash/debt", true},
    {"Прибыль", "Profit", true}, {"Запись", "Recording", false},
};

}  // namespace

// A relative or empty variable counts as unset. With no XDG folder, a home of /home/u gives
// /home/u/.local/share/kotir/results; with neither, the path is empty.
std::string ResultsLogPath(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / "kotir" / "results").string();
}

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Must keep the shape IsDate accepts, or ParseLine would refuse the line later.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The field order is the one ParseLine reads back. The CRC covers the text before the suffix,
// without the newline.
std::string ResultLine(const GameResult& result) {
  const std::string text = result.date + '\t' + FormatTimeOfDay(result.market) + '\t' +
                           std::to_string(result.days_played) + '\t' + Money(result.balance) +
                           '\t' + Money(result.profit) + '\t' + Escape(result.recording);
  return text + CheckSuffix(Crc32(text)) + "\n";
}

// Returns false with the reason in `error`. When only the fsync fails, the line has been written
// but may not survive a power cut.
bool AppendResult(const std::string& path, const GameResult& result, std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = "cannot open the results log " + path + ": " + std::strerror(errno);
    return false;
  }
  // One write for the whole line: appends of two games at once never interleave.
  bool ok = WriteAll(fd, ResultLine(result));
  if (!ok) error = "cannot write the results log " + path + ": " + std::strerror(errno);
  if (ok && fsync(fd) != 0) {
    error = "cannot save the results log " + path + ": " + std::strerror(errno);
    ok = false;
  }
  close(fd);
  return ok;
}

// Damaged lines cost only themselves: each adds a warning with its number, counted from 1, and
// reading goes on. Results keep the order of the log.
std::vector<GameResult> ParseResults(std::string_view text, std::vector<std::string>& warnings) {
  std::vector<GameResult> results;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // A last line without its newline is skipped before its check is even tried.
    if (nl == std::string_view::npos) {
      warnings.push_back("line " + std::to_string(number) + " was cut short; it is skipped");
      break;
    }
    if (std::optional<GameResult> result = ParseLine(line)) {
      results.push_back(std::move(*result));
    } else {
      warnings.push_back("line " + std::to_string(number) + " is damaged; it is skipped");
    }
  }
  return results;
}

std::string FormatResultsTable(std::vector<GameResult> results) {
  if (results.empty()) return "Сыгранных партий нет. / No games played yet.\n";
  // Best profit first; games with equal profit stay in the order they were given. The vector is
  // taken by value, so the caller's order is untouched.
  std::stable_sort(results.begin(), results.end(),
                   [](const GameResult& a, const GameResult& b) { return a.profit > b.profit; });
  std::vector<std::vector<std::string>> rows;
  rows.push_back({});
  rows.push_back({});
  for (const Column& column : kColumns) {
    rows[0].emplace_back(column.russian);
    rows[1].emplace_back(column.english);
  }
  for (const GameResult& r : results) {
    rows.push_back({r.date, FormatTimeOfDay(r.market), std::to_string(r.days_played),
                    Money(r.balance), Money(r.profit), Escape(r.recording)});
  }
  constexpr size_t kColumnCount = std::size(kColumns);
  size_t widths[kColumnCount] = {};
  for (const auto& row : rows) {
    // Both heading rows count towards the width. Under "Дни" and "Days" it is at least 4, so a day
    // count of 12 gets two spaces before it.
    for (size_t c = 0; c < kColumnCount; ++c) widths[c] = std::max(widths[c], CodePoints(row[c]));
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < kColumnCount; ++c) {
      const std::string padding(widths[c] - CodePoints(row[c]), ' ');
      if (c > 0) line += "  ";
      line += kColumns[c].right_aligned ? padding + row[c] : row[c] + padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + '\n';
  }
  return table;
}

}  // namespace kotir
