// Writing and reading recordings and script files.
#include "record/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/messages/messages.h"
#include "base/system/time_of_day.h"
#include "base/text/printable.h"
#include "kotir_version.h"
#include "record/line_check.h"
#include "script/key_token.h"

namespace kotir {

namespace {

constexpr std::string_view kHeaderWord = "kotir-recording";
constexpr std::string_view kTimeOption = "--time";
constexpr std::string_view kLanguageOption = "--lang";
constexpr std::string_view kDailyOption = "--daily";
constexpr std::string_view kEndWord = "end";

// `what` names the file with %s; errno is read before anything else can change it.
std::string SystemError(const char* what, const std::string& path) {
  const int error = errno;
  return Tr(what, {Printable(path)}) + ": " + std::strerror(error);
}

std::string LineError(size_t line_number, const std::string& why) {
  return Tr("line %s: %s", {std::to_string(line_number), why});
}

// The lines of a text one at a time, with no list of them, so that a file of millions of short
// lines takes no more memory than its bytes.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}
  // The next line that ends in a newline, without it; false when none is left. A CR before it
  // goes too: a recording saved again by a Windows editor is the same recording.
  bool Next(std::string_view& line) {
    const size_t nl = rest_.find('\n');
    if (nl == std::string_view::npos) return false;
    line = rest_.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    rest_.remove_prefix(nl + 1);
    ++number_;
    return true;
  }
  size_t number() const { return number_; }
  // What follows the last whole line: a last line without its newline.
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

bool ParseTimeLine(std::string_view text, TimeOfDay& time) {
  if (!text.starts_with(kTimeOption) || text.size() <= kTimeOption.size() ||
      text[kTimeOption.size()] != ' ') {
    return false;
  }
  return ParseTimeOfDay(text.substr(kTimeOption.size() + 1), time);
}

// "--time " and HH:MM:SS.CC's digits and marks, whatever their values.
bool HasTimeShape(std::string_view line) {
  if (!line.starts_with(kTimeOption) || line.substr(kTimeOption.size(), 1) != " ") return false;
  const std::string_view value = line.substr(kTimeOption.size() + 1);
  constexpr std::string_view kShape = "00:00:00.00";
  if (value.size() != kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == '0' ? value[i] < '0' || value[i] > '9' : value[i] != kShape[i]) return false;
  }
  return true;
}

bool ParseLanguageLine(std::string_view text, Language& language) {
  if (!text.starts_with(kLanguageOption) || text.size() <= kLanguageOption.size() ||
      text[kLanguageOption.size()] != ' ') {
    return false;
  }
  return ParseLanguage(text.substr(kLanguageOption.size() + 1), language);
}

bool ParseDailyLine(std::string_view text, CivilDate& date) {
  if (!text.starts_with(kDailyOption) || text.size() <= kDailyOption.size() ||
      text[kDailyOption.size()] != ' ') {
    return false;
  }
  return ParseIsoDate(text.substr(kDailyOption.size() + 1), date);
}

std::string DailyClash(const CivilDate& date) {
  return Tr("the market of %s is --time %s; the file's --time is another",
            {FormatIsoDate(date), FormatTimeOfDay(DailyMarket(date))});
}

bool ParseRecording(std::string_view text, ScriptFile& file, std::string& error) {
  file.is_recording = true;
  file.complete = false;
  uint32_t crc = 0;
  uint64_t idle_polls = 0;
  bool ended = false;
  LineReader lines(text);
  std::string_view whole;
  while (lines.Next(whole)) {
    const size_t number = lines.number();
    if (ended) return error = LineError(number, Tr("a line after the end line")), false;
    const std::optional<CheckedLine> line = SplitCheck(whole);
    if (!line) return error = LineError(number, Tr("the line has lost its check: damaged")), false;
    crc = Crc32(line->text, crc);
    if (line->check != crc) {
      return error = LineError(number, Tr("the check does not match: the file is damaged")), false;
    }
    crc = Crc32(whole.substr(line->text.size()), crc);
    crc = Crc32("\n", crc);

    const std::string_view text = line->text;
    if (number == 1) {
      const std::string prefix = std::string(kHeaderWord) + " ";
      const std::string format = prefix + std::to_string(kRecordingFormat) + " ";
      if (!text.starts_with(format)) {
        return error = LineError(number, Tr("a recording format this program does not read")),
               false;
      }
      const std::string_view version = text.substr(format.size());
      if (version != kVersion) {
        error =
            Tr("made by kotir %s, and this is %s: another version may play another game, so "
               "it is refused",
               {Printable(version, kMaxShownChars), kVersion});
        return false;
      }
      continue;
    }
    if (number == 2) {
      TimeOfDay time;
      if (!ParseTimeLine(text, time)) {
        return error = LineError(number, Tr("the second line must be --time HH:MM:SS.CC")), false;
      }
      file.time_of_day = time;
      file.language = kDefaultLanguage;
      file.key_checks.assign(1, {0, crc});
      continue;
    }
    if (number == 3 && text.starts_with(kLanguageOption)) {
      Language language = kDefaultLanguage;
      if (!ParseLanguageLine(text, language)) {
        return error = LineError(number, Tr("the language line must be --lang ru or --lang en")),
               false;
      }
      file.language = language;
      file.key_checks.assign(1, {0, crc});
      continue;
    }
    if (file.keys == 0 && file.script.empty() && !file.daily && text.starts_with(kDailyOption)) {
      CivilDate date;
      if (!ParseDailyLine(text, date)) {
        return error = LineError(number, Tr("the date line must be --daily YYYY-MM-DD")), false;
      }
      if (DailyMarket(date) != file.time_of_day)
        return error = LineError(number, DailyClash(date)), false;
      file.daily = date;
      file.key_checks.assign(1, {0, crc});
      continue;
    }
    if (text.starts_with(std::string(kEndWord) + " ")) {
      const std::string_view count = text.substr(kEndWord.size() + 1);
      if (count != std::to_string(file.keys)) {
        return error = LineError(number,
                                 Tr("the end line counts %s keys, the file holds %s",
                                    {Printable(count, kMaxShownChars), std::to_string(file.keys)})),
               false;
      }
      ended = true;
      continue;
    }
    const size_t first = file.script.size();
    std::string why;
    if (!AppendKeyScript(text, file.script, idle_polls, why)) {
      return error = LineError(number, why), false;
    }
    // One key a line, after its polls, or polls alone: anything else was not written by a
    // recorder.
    size_t k = first;
    const std::vector<ScriptStep>& steps = file.script;
    if (k < steps.size() && steps[k].kind == ScriptStep::Kind::Idle) ++k;
    if (k == steps.size() && k == first + 1) {
      file.tail_polls += steps[first].idle_polls;
      continue;
    }
    if (steps.size() != k + 1 ||
        (steps[k].kind != ScriptStep::Kind::Key && steps[k].kind != ScriptStep::Kind::Break)) {
      return error = LineError(number, Tr("a recording holds one key a line, after its polls")),
             false;
    }
    ++file.keys;
    file.tail_polls = 0;
    const uint64_t bytes = steps[k].kind == ScriptStep::Kind::Break ? 0
                           : steps[k].key.ascii != 0                ? 1
                                                                    : 2;
    file.key_checks.push_back({file.key_checks.back().bytes + bytes, crc});
  }
  // The end line is the last thing written: a byte after it is damage, not a cut.
  if (ended && !lines.rest().empty()) {
    return error = LineError(lines.number() + 1, Tr("something after the end line")), false;
  }
  if (lines.number() < 2) {
    return error = Tr("the recording has no --time line: nothing to replay"), false;
  }
  file.complete = ended;
  return true;
}

bool ParsePlainScript(std::string_view text, ScriptFile& file, std::string& error) {
  bool keys_seen = false;
  uint64_t idle_polls = 0;
  LineReader lines(text);
  std::string_view line;
  bool last = false;
  for (size_t number = 1; !last; ++number) {
    if (!lines.Next(line)) {
      // A hand-written script need not end in a newline.
      line = lines.rest();
      last = true;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (line.substr(first).starts_with(kTimeOption)) {
      TimeOfDay time;
      const std::string_view time_line = line.substr(first);
      if (!keys_seen && !file.time_of_day && HasTimeShape(time_line) &&
          !ParseTimeLine(time_line, time)) {
        const std::string_view value = time_line.substr(kTimeOption.size() + 1);
        return error = LineError(number, Tr("--time %s is no time of day", {Printable(value)})),
               false;
      }
      if (keys_seen || file.time_of_day || !ParseTimeLine(time_line, time)) {
        return error = LineError(number, Tr("one --time HH:MM:SS.CC line, before the keys")), false;
      }
      file.time_of_day = time;
      continue;
    }
    if (line.substr(first).starts_with(kLanguageOption)) {
      Language language = kDefaultLanguage;
      if (keys_seen || file.language || !ParseLanguageLine(line.substr(first), language)) {
        return error = LineError(number, Tr("one --lang ru|en line, before the keys")), false;
      }
      file.language = language;
      continue;
    }
    if (line.substr(first).starts_with(kDailyOption)) {
      CivilDate date;
      if (keys_seen || file.daily || !ParseDailyLine(line.substr(first), date)) {
        return error = LineError(number, Tr("one --daily YYYY-MM-DD line, before the keys")), false;
      }
      file.daily = date;
      continue;
    }
    std::string why;
    if (!AppendKeyScript(line, file.script, idle_polls, why)) {
      return error = LineError(number, why), false;
    }
    keys_seen = true;
  }
  if (file.daily) {
    if (file.time_of_day && *file.time_of_day != DailyMarket(*file.daily)) {
      return error = DailyClash(*file.daily), false;
    }
    file.time_of_day = DailyMarket(*file.daily);
  }
  return true;
}

}  // namespace

std::string RecordingHeader() {
  return std::string(kHeaderWord) + " " + std::to_string(kRecordingFormat) + " " + kVersion;
}

std::string FormatTimeOfDay(const TimeOfDay& time) {
  std::string text;
  for (int part : {time.hour, time.minute, time.second, time.hundredths}) {
    if (!text.empty()) text += text.size() == 8 ? '.' : ':';
    text += static_cast<char>('0' + part / 10 % 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

std::unique_ptr<RecordingWriter> RecordingWriter::Create(const std::string& path,
                                                         const TimeOfDay& time, std::string& error,
                                                         Language language,
                                                         std::optional<CivilDate> daily) {
  const int fd = CreateNewFile(AT_FDCWD, path);
  if (fd < 0) {
    error = errno == EEXIST
                ? Tr("the recording %s exists already; give a new name", {Printable(path)})
                : SystemError(TrMark("cannot create the recording %s"), path);
    return nullptr;
  }
  // Held while the game is played, so that another window does not take it for a cut one.
  LockFile(fd, false);
  std::unique_ptr<RecordingWriter> writer(new RecordingWriter(fd, path));
  writer->WriteLine(RecordingHeader(), false);
  // The original's language goes unsaid, so that its recordings stay as they always were.
  const bool says_language = language != kDefaultLanguage;
  writer->WriteLine(std::string(kTimeOption) + " " + FormatTimeOfDay(time),
                    !says_language && !daily);
  if (says_language) {
    writer->WriteLine(std::string(kLanguageOption) + " " + LanguageCode(language), !daily);
  }
  if (daily) writer->WriteLine(std::string(kDailyOption) + " " + FormatIsoDate(*daily), true);
  if (!writer->error_.empty()) {
    error = writer->error_;
    // Left behind, a file without its time would be no game, and the name taken for the next try.
    writer->RemoveFile();
    return nullptr;
  }
  writer->checks_.push_back({0, writer->crc_});
  return writer;
}

void RecordingWriter::RemoveFile() const {
  // Only the file this writer made: never one put in its place meanwhile.
  if (NamesOpenFile(fd_, path_)) RemoveFileNamed(path_);
}

std::unique_ptr<RecordingWriter> RecordingWriter::Continue(const std::string& path,
                                                           ScriptFile& file, std::string& error) {
  if (!ReadScriptFile(path, file, error)) return nullptr;
  if (!file.is_recording) return error = Tr("%s is no recording", {Printable(path)}), nullptr;
  if (file.complete) {
    error = Tr("the game of %s reached its results; kotir --play replays it", {Printable(path)});
    return nullptr;
  }
  const int fd = OpenFile(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return error = SystemError(TrMark("cannot open %s"), path), nullptr;
  std::unique_ptr<RecordingWriter> writer(new RecordingWriter(fd, path));
  if (!LockFile(fd, false) && errno == EWOULDBLOCK) {
    return error = Tr("the game of %s is being played in another window", {Printable(path)}),
           nullptr;
  }
  // The same bytes as the reader took, read again from this descriptor: up to the last whole
  // line, and a piece of a line after it cut off, as the reader drops it.
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return error = SystemError(TrMark("cannot read %s"), path), nullptr;
    if (got == 0 || text.size() > kMaxScriptFileBytes) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ScriptFile again;
  if (!ParseScriptFile(text, again, error) || again.keys != file.keys) {
    return error = Tr("%s changed while it was read", {Printable(path)}), nullptr;
  }
  text.resize(text.rfind('\n') + 1);
  // Lines that a Windows editor ended in CRLF are put back in LF, the only ends a recording is
  // written with, so that the lines added now check on from the same bytes as the reader's.
  if (text.find("\r\n") != std::string::npos) {
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lf += text[i];
    }
    if (!TruncateFile(fd, 0) || SeekFile(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, lf)) {
      return error = SystemError(TrMark("cannot write the recording %s"), path), nullptr;
    }
    text = std::move(lf);
  }
  if (!TruncateFile(fd, static_cast<int64_t>(text.size())) ||
      SeekFile(fd, 0, SEEK_END) != static_cast<int64_t>(text.size())) {
    return error = SystemError(TrMark("cannot write the recording %s"), path), nullptr;
  }
  writer->crc_ = Crc32(text);
  writer->checks_ = std::move(again.key_checks);
  writer->bytes_ = writer->checks_.back().bytes;
  writer->replayed_tail_polls_ = again.tail_polls;
  writer->keys_ = file.keys;
  writer->replayed_keys_ = file.keys;
  writer->steps_ = file.script.size();
  for (const ScriptStep& step : file.script) writer->replay_polls_ += step.idle_polls;
  return writer;
}

RecordingWriter::~RecordingWriter() { close(fd_); }

std::string RecordingWriter::GameId(int bytes_read) const {
  // Keys typed ahead are written before they are read, and a replay reads them one by one.
  const auto after = std::upper_bound(
      checks_.begin(), checks_.end(), static_cast<uint64_t>(std::max(bytes_read, 0)),
      [](uint64_t bytes, const RecordingCheck& check) { return bytes < check.bytes; });
  const uint32_t crc = after == checks_.begin() ? 0 : std::prev(after)->crc;
  const std::string id =
      CheckSuffix(Crc32(std::string_view(path_).substr(path_.rfind('/') + 1), crc));
  return id.substr(id.find('~') + 1);
}

void RecordingWriter::Key(KeyEvent key) {
  KeyLine(KeyToken(key), key.ascii == 0 && (key.scan == scan::F2 || key.scan == scan::F10),
          key.ascii != 0 ? 1 : 2);
}

void RecordingWriter::Break() { KeyLine("Ctrl-Break", true, 0); }

void RecordingWriter::IdlePoll(uint64_t polls) {
  // The polls a continued recording ends with are in the file already.
  if (replayed_keys_ == 0 && replayed_tail_polls_ > 0) {
    const uint64_t replayed = std::min(polls, replayed_tail_polls_);
    replayed_tail_polls_ -= replayed;
    polls -= replayed;
  }
  idle_polls_ += polls;
}

void RecordingWriter::Polls() {
  // A continued recording's replayed polls are in the file already.
  if (ended_ || !error_.empty() || idle_polls_ == 0 || replayed_keys_ > 0) return;
  if (!Fits(1)) return;
  steps_ += 1;
  replay_polls_ += idle_polls_;
  const std::string text = "poll:" + std::to_string(idle_polls_);
  idle_polls_ = 0;
  WriteLine(text, false);
}

bool RecordingWriter::Fits(size_t steps) {
  // Never a line that a replay would refuse: the recording stops whole before it.
  if (steps > kMaxScriptSteps - steps_ || idle_polls_ > kMaxScriptIdlePolls - replay_polls_) {
    error_ = Tr(
        "the recording %s is full: a replay plays at most %s steps and %s empty polls",
        {Printable(path_), std::to_string(kMaxScriptSteps), std::to_string(kMaxScriptIdlePolls)});
    return false;
  }
  return true;
}

void RecordingWriter::KeyLine(const std::string& token, bool sync, int bytes) {
  if (ended_ || !error_.empty()) return;
  // A replayed key is in the file already; the polls counted are those after the last of them.
  if (replayed_keys_ > 0) {
    --replayed_keys_;
    idle_polls_ = 0;
    return;
  }
  const size_t steps = idle_polls_ > 0 ? 2 : 1;
  if (!Fits(steps)) return;
  steps_ += steps;
  replay_polls_ += idle_polls_;
  std::string text = idle_polls_ > 0 ? "poll:" + std::to_string(idle_polls_) + " " : "";
  text += token;
  idle_polls_ = 0;
  ++keys_;
  WriteLine(text, sync);
  if (error_.empty()) {
    bytes_ += static_cast<uint64_t>(bytes);
    checks_.push_back({bytes_, crc_});
  }
}

void RecordingWriter::End() {
  if (ended_) return;
  WriteLine(std::string(kEndWord) + " " + std::to_string(keys_), true);
  ended_ = true;
}

void RecordingWriter::WriteLine(const std::string& text, bool sync) {
  if (ended_ || !error_.empty()) return;
  crc_ = Crc32(text, crc_);
  const std::string tail = CheckSuffix(crc_) + "\n";
  crc_ = Crc32(tail, crc_);
  // One write a line: a kill between writes leaves only whole lines behind.
  if (end_ < 0) end_ = SeekFile(fd_, 0, SEEK_CUR);
  const std::string line = text + tail;
  if (!WriteAll(fd_, line)) {
    error_ = SystemError(TrMark("cannot write the recording %s"), path_);
    // A disk that filled up mid-line keeps only the lines before it.
    if (end_ >= 0 && TruncateFile(fd_, end_)) SyncFileData(fd_);
    return;
  }
  if (end_ >= 0) end_ += static_cast<int64_t>(line.size());
  if (sync && !SyncFileData(fd_)) {
    error_ = SystemError(TrMark("cannot save the recording %s"), path_);
  }
}

bool ParseScriptFile(std::string_view text, ScriptFile& file, std::string& error) {
  file = ScriptFile{};
  // A recorder killed before its first line was whole leaves nothing, or a piece of that line:
  // such a file is a cut recording, never a script of a few keys.
  if (text.empty()) {
    return error = Tr("the file is empty: a recording cut before its first line"), false;
  }
  const std::string header = RecordingHeader();
  if (text.find('\n') == std::string_view::npos && std::string_view(header).starts_with(text)) {
    return error = Tr("the file ends inside a recording's first line: it was cut before any key"),
           false;
  }
  if (text.starts_with(kHeaderWord)) return ParseRecording(text, file, error);
  return ParsePlainScript(text, file, error);
}

bool ReadScriptFile(const std::string& path, ScriptFile& file, std::string& error) {
  // Non-blocking, so that a FIFO named by mistake is refused instead of waited on.
  const int fd = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return error = SystemError(TrMark("cannot open %s"), path), false;
  struct stat info {};
  std::string text;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) {
    error = Tr("%s is not a regular file", {Printable(path)});
  } else if (static_cast<uint64_t>(info.st_size) > kMaxScriptFileBytes) {
    error = Tr("%s is larger than a script can be", {Printable(path)});
    ok = false;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = SystemError(TrMark("cannot read %s"), path);
        ok = false;
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (text.size() > kMaxScriptFileBytes) {
        error = Tr("%s is larger than a script can be", {Printable(path)});
        ok = false;
        break;
      }
    }
  }
  close(fd);
  if (!ok) return false;
  if (!ParseScriptFile(text, file, error)) {
    error = Printable(path) + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kotir
