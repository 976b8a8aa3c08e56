// Writing, reading and printing the results log.
#include "results/results_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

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

constexpr size_t kFields = 6;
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
  if (fields.size() != kFields) return std::nullopt;
  GameResult result;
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
  return result;
}

// The titles in the player's language (Tr), the numbers in their own column whatever it is.
struct Column {
  const char* title;
  bool right_aligned;
};

constexpr Column kColumns[] = {
    {TrMark("Date"), false},     {TrMark("Market"), false}, {TrMark("Days"), true},
    {TrMark("Cash/debt"), true}, {TrMark("Profit"), true},  {TrMark("Recording"), false},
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
                           '\t' + Money(result.profit) + '\t' + Escape(result.recording);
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
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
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

bool AppendResult(const std::string& path, const GameResult& result, std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = Tr("cannot make the folder %s", {Printable(folder.string())}) + ": " + ec.message();
    return false;
  }
  // The program's own folder, as the settings' is: a link put in its place is not followed.
  if (std::filesystem::is_symlink(folder, ec)) {
    error = Tr("cannot open %s", {Printable(folder.string())}) + ": " + ErrorText(ELOOP);
    return false;
  }
  const ScopedFd fd(OpenLog(path, O_RDWR | O_APPEND | O_CREAT, error));
  if (fd.get() < 0) return false;
  // Games that end at once take turns, so that each knows where the file ended before its
  // line, and can cut a failed line off there without touching another game's. A file system
  // without locks still gets the line.
  while (flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0)
    return error = SystemError(TrMark("cannot read %s"), path), false;
  const off_t before = info.st_size;
  std::string line = ResultLine(result);
  // A line left without its newline (by an older program, or a machine that stopped) stays a
  // damaged line of its own, instead of taking this one with it.
  char last = '\n';
  if (before > 0 && pread(fd.get(), &last, 1, before - 1) == 1 && last != '\n') {
    line.insert(0, 1, '\n');
  }
  // One write for the whole line, synced; a line that does not reach the disk whole is taken
  // back, so that the next game's line begins where this one would have.
  if (!WriteAll(fd.get(), line)) {
    error = SystemError(TrMark("cannot write the results log %s"), path);
  } else if (fsync(fd.get()) != 0) {
    error = SystemError(TrMark("cannot save the results log %s"), path);
  } else {
    return true;
  }
  if (ftruncate(fd.get(), before) == 0) fsync(fd.get());
  return false;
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

std::string FormatResultsTable(std::vector<GameResult> results) {
  if (results.empty()) return Tr("No games played yet.\n");
  std::stable_sort(results.begin(), results.end(),
                   [](const GameResult& a, const GameResult& b) { return a.profit > b.profit; });
  std::vector<std::vector<std::string>> rows;
  rows.push_back({});
  for (const Column& column : kColumns) rows[0].emplace_back(Tr(column.title));
  for (const GameResult& r : results) {
    rows.push_back({r.date, FormatTimeOfDay(r.market), std::to_string(r.days_played),
                    Money(r.balance), Money(r.profit), Printable(Escape(r.recording))});
  }
  constexpr size_t kColumnCount = std::size(kColumns);
  size_t widths[kColumnCount] = {};
  for (const auto& row : rows) {
    for (size_t c = 0; c < kColumnCount; ++c)
      widths[c] = std::max(widths[c], CountCodePoints(row[c]));
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < kColumnCount; ++c) {
      const std::string padding(widths[c] - CountCodePoints(row[c]), ' ');
      if (c > 0) line += "  ";
      line += kColumns[c].right_aligned ? padding + row[c] : row[c] + padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + '\n';
  }
  return table;
}

}  // namespace kotir
