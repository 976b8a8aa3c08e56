// Writing, reading and printing the results log.
#include "results/results_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/formats/utf8.h"
#include "base/messages/messages.h"
#include "base/system/time_of_day.h"
#include "base/text/decimal.h"
#include "base/text/printable.h"
#include "record/line_check.h"
#include "record/recording.h"

namespace kotir {

namespace {

// The game's id only in the lines of recorded games, or of daily ones, which end with the date
// after it; the lines of before have neither.
constexpr size_t kFields = 7;
constexpr size_t kDailyFields = kFields + 1;
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Tabs, newlines, backslashes and other control bytes of a file name, escaped, so that a name
// can neither split a line nor reach the terminal as a control sequence.
std::string Escape(std::string_view text) {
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
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string Money(double value) {
  if (value == 0) value = 0;  // no "-0.00"
  return FixedText(value, 2);
}

std::optional<double> ParseMoney(std::string_view text) {
  const std::optional<double> value = ReadDecimal(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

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

std::optional<GameResult> ParseLine(std::string_view line) {
  const std::optional<CheckedLine> checked = SplitCheck(line);
  if (!checked || Crc32(checked->text) != checked->check) return std::nullopt;
  std::vector<std::string_view> fields;
  std::string_view rest = checked->text;
  for (size_t tab = rest.find('\t'); tab != std::string_view::npos; tab = rest.find('\t')) {
    fields.push_back(rest.substr(0, tab));
    rest.remove_prefix(tab + 1);
  }
  fields.push_back(rest);
  if (fields.size() < kFields - 1 || fields.size() > kDailyFields) return std::nullopt;
  const std::string_view game = fields.size() >= kFields ? fields[6] : std::string_view();
  if (game.find_first_not_of(kHexDigits) != std::string_view::npos ||
      (fields.size() == kFields && game.empty())) {
    return std::nullopt;
  }
  GameResult result;
  if (fields.size() == kDailyFields) {
    CivilDate daily;
    if (!ParseIsoDate(fields[7], daily)) return std::nullopt;
    result.daily = daily;
  }
  int days = 0;
  const std::string_view days_text = fields[2];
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
  result.game = std::string(game);
  return result;
}

// The titles in the player's language (Tr), the numbers in their own column whatever it is.
struct Column {
  const char* title;
  bool right_aligned;
};

constexpr Column kColumns[] = {
    {TrMark("Date"), false},      {TrMark("Market"), false},   {TrMark("Day's market"), false},
    {TrMark("Days"), true},       {TrMark("Cash/debt"), true}, {TrMark("Profit"), true},
    {TrMark("Recording"), false},
};

}  // namespace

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

std::string ResultLine(const GameResult& result) {
  const std::string text = result.date + '\t' + FormatTimeOfDay(result.market) + '\t' +
                           std::to_string(result.days_played) + '\t' + Money(result.balance) +
                           '\t' + Money(result.profit) + '\t' + Escape(result.recording) +
                           (result.game.empty() && !result.daily ? "" : '\t' + result.game) +
                           (result.daily ? '\t' + FormatIsoDate(*result.daily) : "");
  return text + CheckSuffix(Crc32(text)) + "\n";
}

namespace {

// `what` names the file with %s; errno is read before anything else can change it.
std::string SystemError(const char* what, const std::string& path) {
  const int error = errno;
  return Tr(what, {Printable(path)}) + ": " + std::strerror(error);
}

// Opens the log without blocking, so that a FIFO or a device in its place is refused instead
// of waited on or written to; -1 with the reason in `error`, or with errno ENOENT.
int OpenLog(const std::string& path, int flags, std::string& error) {
  const int fd = OpenFile(path, flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    if (errno == ENXIO) {
      error = Tr("the results log %s is not a regular file", {Printable(path)});
    } else {
      error = SystemError(TrMark("cannot open the results log %s"), path);
    }
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = Tr("the results log %s is not a regular file", {Printable(path)});
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

std::string PendingResultsPath(const std::string& log_path) { return log_path + ".pending"; }

namespace {

// Tries the lock without waiting on it until `wait_ms` has passed, so that a holder that never
// lets go costs the game only the wait. A file system without locks still gets the line.
bool TryLock(int fd, int wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (LockFile(fd, false)) return true;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Appends whole lines to the locked file in one write, synced. A line left without its newline
// (by an older program, or a machine that stopped) stays a damaged line of its own, instead of
// taking these with it; lines that do not reach the disk whole are taken back, so that the next
// game's line begins where these would have. The lock lets each writer know where the file
// ended before its lines, and cut a failed write off there without touching another's.
bool AppendLocked(int fd, const std::string& path, std::string text, std::string& error) {
  const int64_t before = FileSize(fd);
  if (before < 0) return error = SystemError(TrMark("cannot read %s"), path), false;
  char last = '\n';
  if (before > 0 && ReadFileAt(fd, &last, 1, before - 1) == 1 && last != '\n') {
    text.insert(0, 1, '\n');
  }
  if (!WriteAll(fd, text)) {
    error = SystemError(TrMark("cannot write the results log %s"), path);
  } else if (!SyncFile(fd)) {
    error = SystemError(TrMark("cannot save the results log %s"), path);
  } else {
    return true;
  }
  if (TruncateFile(fd, before)) SyncFile(fd);
  return false;
}

// The log, opened for appending in its folder, made where missing; -1 with the reason in
// `error`. The folder is the program's own, as the settings' is: a link put in its place is
// not followed.
int OpenOwnLog(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = Utf8Path(path).parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = Tr("cannot make the folder %s", {Printable(folder.string())}) + ": " + ec.message();
    return -1;
  }
  if (std::filesystem::is_symlink(folder, ec)) {
    error = Tr("cannot open %s", {Printable(folder.string())}) + ": " + ErrorText(ELOOP);
    return -1;
  }
  return OpenLog(path, O_RDWR | O_APPEND | O_CREAT, error);
}

std::string LockedError(const std::string& path) {
  return Tr("the results log %s is locked by another program", {Printable(path)});
}

// The pending file, opened and locked; -1 with errno ENOENT when there is none (and `create` is
// false), or -1 with the reason in `error`.
int OpenPending(const std::string& pending, bool create, int wait_ms, std::string& error) {
  for (;;) {
    const int fd = OpenLog(pending, O_RDWR | O_APPEND | (create ? O_CREAT : 0), error);
    if (fd < 0) return -1;
    if (!TryLock(fd, wait_ms)) {
      close(fd);
      error = LockedError(pending);
      errno = EWOULDBLOCK;
      return -1;
    }
    // The game that added the pending results may have removed the file while this one waited
    // for its lock: a line written there now would be lost.
    if (NamesOpenFile(fd, pending)) return fd;
    close(fd);
    if (!create) {
      errno = ENOENT;
      return -1;
    }
  }
}

// Calls `line` for each whole line of the file, its newline left off; false on a read error.
template <typename LineFn>
bool ForEachLine(int fd, LineFn line) {
  std::string buffer(size_t{1} << 16, '\0'), partial;
  bool overlong = false;
  for (int64_t offset = 0;;) {
    const ssize_t got = ReadFileAt(fd, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    offset += got;
    std::string_view bytes(buffer.data(), static_cast<size_t>(got));
    while (!bytes.empty()) {
      const size_t nl = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, nl);
      if (partial.size() + piece.size() > ResultsParser::kMaxLineBytes) overlong = true;
      if (!overlong) partial += piece;
      if (nl == std::string_view::npos) break;
      bytes.remove_prefix(nl + 1);
      if (!overlong) line(std::string_view(partial));
      partial.clear();
      overlong = false;
    }
  }
}

}  // namespace

bool AppendResult(const std::string& path, const GameResult& result, std::string& error) {
  const ScopedFd fd(OpenOwnLog(path, error));
  if (fd.get() < 0) return false;
  // Games that end at once take turns. A file system without locks still gets the line.
  LockFile(fd.get(), true);
  return AppendLocked(fd.get(), path, ResultLine(result), error);
}

KeptResult KeepResult(const std::string& path, const GameResult* result, int lock_wait_ms) {
  KeptResult kept;
  const std::string pending = PendingResultsPath(path);
  const ScopedFd log(OpenOwnLog(path, kept.error));
  if (log.get() < 0) return kept;
  if (!TryLock(log.get(), lock_wait_ms)) {
    kept.error = LockedError(path);
    if (result != nullptr) {
      std::string why;
      const ScopedFd file(OpenPending(pending, true, lock_wait_ms, why));
      if (file.get() < 0 || !AppendLocked(file.get(), pending, ResultLine(*result), why)) {
        kept.error += "; " + why;
        return kept;
      }
    }
    kept.where = KeptResult::Where::kPending;
    return kept;
  }

  // The pending lines not yet in the log, in their order. A recorded game is in the log once
  // its id is; of a game without one, a line the log holds as often as the pending file does
  // was added by a run stopped before it could remove the file.
  std::string text;
  const ScopedFd file(OpenPending(pending, false, lock_wait_ms, kept.error));
  const int pending_errno = errno;
  std::vector<std::string> lines;
  std::unordered_map<std::string, size_t> unmatched;
  std::unordered_set<std::string> games;  // of the log
  bool read = true;
  if (file.get() >= 0) {
    read = ForEachLine(file.get(), [&](std::string_view line) {
      if (!ParseLine(line)) return;
      lines.emplace_back(line);
      ++unmatched[lines.back()];
    });
  } else if (pending_errno == ENOENT) {
    kept.error.clear();
  }
  if (read && (!lines.empty() || (result != nullptr && !result->game.empty()))) {
    read = ForEachLine(log.get(), [&](std::string_view line) {
      const auto found = unmatched.find(std::string(line));
      if (found != unmatched.end() && found->second > 0) --found->second;
      if (const std::optional<GameResult> held = ParseLine(line); held && !held->game.empty()) {
        games.insert(held->game);
      }
    });
  }
  if (!read) {
    kept.error = SystemError(TrMark("cannot read %s"), file.get() >= 0 ? pending : path);
    // A game kept twice is better than a game lost.
    lines.clear();
  }
  // Of equal lines, the last ones are those still to add.
  std::unordered_map<std::string, size_t> seen;
  for (const std::string& line : lines) {
    const std::string game = ParseLine(line)->game;
    const size_t all = static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    if (game.empty() ? ++seen[line] > all - unmatched[line] : games.insert(game).second) {
      text += line + '\n';
      ++kept.pending_added;
    }
  }
  if (result != nullptr) {
    if (result->game.empty() || games.insert(result->game).second) {
      text += ResultLine(*result);
    } else {
      kept.already_kept = true;
    }
  }
  if (!text.empty() && !AppendLocked(log.get(), path, text, kept.error)) {
    kept.pending_added = 0;
    return kept;
  }
  if (file.get() >= 0 && kept.error.empty()) RemoveFileNamed(pending);
  kept.where = KeptResult::Where::kLog;
  return kept;
}

void ResultsParser::Add(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    if (!overlong_) {
      if (partial_.size() + piece.size() > kMaxLineBytes) {
        overlong_ = true;
        partial_.clear();
      } else {
        partial_ += piece;
      }
    }
    if (nl == std::string_view::npos) return;
    bytes.remove_prefix(nl + 1);
    ++number_;
    if (overlong_) {
      Damaged();
    } else if (!partial_.empty()) {
      if (std::optional<GameResult> result = ParseLine(partial_)) {
        results_.push_back(std::move(*result));
      } else {
        Damaged();
      }
    }
    partial_.clear();
    overlong_ = false;
  }
}

void ResultsParser::Finish() {
  if (!partial_.empty() || overlong_) {
    warnings_.push_back(Tr("line %s was cut short; it is skipped", {std::to_string(number_ + 1)}));
  }
  if (damaged_ > kNamedDamagedLines) {
    warnings_.push_back(Tr("and %s more damaged lines are skipped",
                           {std::to_string(damaged_ - kNamedDamagedLines)}));
  }
  partial_.clear();
  overlong_ = false;
}

void ResultsParser::Damaged() {
  if (++damaged_ <= kNamedDamagedLines) {
    warnings_.push_back(Tr("line %s is damaged; it is skipped", {std::to_string(number_)}));
  }
}

std::vector<GameResult> ParseResults(std::string_view text, std::vector<std::string>& warnings) {
  ResultsParser parser;
  parser.Add(text);
  parser.Finish();
  warnings = parser.warnings();
  return parser.TakeResults();
}

bool ReadResultsLog(const std::string& path, std::vector<GameResult>& results,
                    std::vector<std::string>& warnings, std::string& error) {
  results.clear();
  warnings.clear();
  const ScopedFd fd(OpenLog(path, O_RDONLY, error));
  if (fd.get() < 0) return errno == ENOENT;
  ResultsParser parser;
  std::string buffer(size_t{1} << 16, '\0');
  for (;;) {
    const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return error = SystemError(TrMark("cannot read the results log %s"), path), false;
    if (got == 0) break;
    parser.Add(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  parser.Finish();
  warnings = parser.warnings();
  results = parser.TakeResults();
  return true;
}

namespace {

// The log keeps the profit as the results screen shows it, never below 0, so a loss is told
// from the cash or debt that is left of the starting sum.

std::string BalanceText(const GameResult& r) {
  if (r.balance >= 0) return Money(r.balance);
  // The results screen's verdict: bankrupt when the debt passes the starting sum.
  if (-r.balance > kStartingSum) return Tr("bankrupt, debt %s", {Money(-r.balance)});
  return Tr("debt %s", {Money(-r.balance)});
}

std::string ProfitText(const GameResult& r) {
  if (r.profit > 0 || !(r.balance < kStartingSum)) return Money(r.profit);
  return Tr("loss %s", {Money(kStartingSum - r.balance)});
}

}  // namespace

std::string FormatResultsTable(std::vector<GameResult> results) {
  if (results.empty()) return Tr("No games played yet.\n");
  // The best profit first, and of the losses the smallest.
  std::stable_sort(results.begin(), results.end(), [](const GameResult& a, const GameResult& b) {
    return a.profit != b.profit ? a.profit > b.profit : a.balance > b.balance;
  });
  // The daily dates' column only in a log that has a daily game: the others have no use for it.
  constexpr size_t kDailyColumn = 2;
  const bool daily = std::any_of(results.begin(), results.end(),
                                 [](const GameResult& r) { return r.daily.has_value(); });
  std::vector<const Column*> columns;
  for (const Column& column : kColumns) {
    if (daily || &column != &kColumns[kDailyColumn]) columns.push_back(&column);
  }
  std::vector<std::vector<std::string>> rows;
  rows.push_back({});
  for (const Column* column : columns) rows[0].emplace_back(Tr(column->title));
  for (const GameResult& r : results) {
    rows.push_back({r.date, FormatTimeOfDay(r.market), r.daily ? FormatIsoDate(*r.daily) : "",
                    std::to_string(r.days_played), BalanceText(r), ProfitText(r),
                    Printable(Escape(r.recording))});
    if (!daily) rows.back().erase(rows.back().begin() + kDailyColumn);
  }
  const size_t column_count = columns.size();
  std::vector<size_t> widths(column_count);
  for (const auto& row : rows) {
    for (size_t c = 0; c < column_count; ++c)
      widths[c] = std::max(widths[c], CountCodePoints(row[c]));
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < column_count; ++c) {
      const std::string padding(widths[c] - CountCodePoints(row[c]), ' ');
      if (c > 0) line += "  ";
      line += columns[c]->right_aligned ? padding + row[c] : row[c] + padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + '\n';
  }
  return table;
}

}  // namespace kotir
