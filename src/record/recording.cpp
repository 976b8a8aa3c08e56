// Writing and reading recordings and script files.
#include "record/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kotir_version.h"
#include "platform/new_file.h"
#include "platform/time_of_day.h"
#include "record/key_token.h"
#include "record/line_check.h"

namespace kotir {

namespace {

constexpr std::string_view kHeaderWord = "kotir-recording";
constexpr std::string_view kTimeOption = "--time";
constexpr std::string_view kLanguageOption = "--lang";
constexpr std::string_view kEndWord = "end";

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string HeaderText() {
  return std::string(kHeaderWord) + " " + std::to_string(kRecordingFormat) + " " + kVersion;
}

std::string LineError(size_t line_number, const std::string& why) {
  return "line " + std::to_string(line_number) + ": " + why;
}

// The whole lines of `text`: a last line without its newline was cut and is dropped.
std::vector<std::string_view> WholeLines(std::string_view text, bool& cut_line) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  cut_line = start < text.size();
  return lines;
}

bool ParseTimeLine(std::string_view text, TimeOfDay& time) {
  if (!text.starts_with(kTimeOption) || text.size() <= kTimeOption.size() ||
      text[kTimeOption.size()] != ' ') {
    return false;
  }
  return ParseTimeOfDay(text.substr(kTimeOption.size() + 1), time);
}

bool ParseLanguageLine(std::string_view text, Language& language) {
  if (!text.starts_with(kLanguageOption) || text.size() <= kLanguageOption.size() ||
      text[kLanguageOption.size()] != ' ') {
    return false;
  }
  return ParseLanguage(text.substr(kLanguageOption.size() + 1), language);
}

bool ParseRecording(const std::vector<std::string_view>& lines, ScriptFile& file,
                    std::string& error) {
  file.is_recording = true;
  file.complete = false;
  uint32_t crc = 0;
  bool ended = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t number = i + 1;
    const std::optional<CheckedLine> line = SplitCheck(lines[i]);
    if (!line) return error = LineError(number, "the line has lost its check: damaged"), false;
    crc = Crc32(line->text, crc);
    if (line->check != crc) {
      return error = LineError(number, "the check does not match: the file is damaged"), false;
    }
    crc = Crc32(lines[i].substr(line->text.size()), crc);
    crc = Crc32("\n", crc);

    const std::string_view text = line->text;
    if (ended) return error = LineError(number, "a line after the end line"), false;
    if (i == 0) {
      const std::string prefix = std::string(kHeaderWord) + " ";
      const std::string format = prefix + std::to_string(kRecordingFormat) + " ";
      if (!text.starts_with(format)) {
        return error = LineError(number, "a recording format this program does not read"), false;
      }
      const std::string_view version = text.substr(format.size());
      if (version != kVersion) {
        error = "made by kotir " + std::string(version) + ", and this is " + kVersion +
                ": another version may play another game, so it is refused";
        return false;
      }
      continue;
    }
    if (i == 1) {
      TimeOfDay time;
      if (!ParseTimeLine(text, time)) {
        return error = LineError(number, "the second line must be --time HH:MM:SS.CC"), false;
      }
      file.time_of_day = time;
      file.language = kDefaultLanguage;
      continue;
    }
    if (i == 2 && text.starts_with(kLanguageOption)) {
      Language language = kDefaultLanguage;
      if (!ParseLanguageLine(text, language)) {
        return error = LineError(number, "the language line must be --lang ru or --lang en"), false;
      }
      file.language = language;
      continue;
    }
    if (text.starts_with(std::string(kEndWord) + " ")) {
      const std::string count(text.substr(kEndWord.size() + 1));
      if (count != std::to_string(file.keys)) {
        return error = LineError(number, "the end line counts " + count + " keys, the file holds " +
                                             std::to_string(file.keys)),
               false;
      }
      ended = true;
      continue;
    }
    std::vector<ScriptStep> steps;
    std::string why;
    if (!ParseKeyScript(text, steps, why)) return error = LineError(number, why), false;
    // One key a line, after its polls: anything else was not written by a recorder.
    size_t k = 0;
    if (k < steps.size() && steps[k].kind == ScriptStep::Kind::Idle) ++k;
    if (steps.size() != k + 1 ||
        (steps[k].kind != ScriptStep::Kind::Key && steps[k].kind != ScriptStep::Kind::Break)) {
      return error = LineError(number, "a recording holds one key a line, after its polls"), false;
    }
    file.script.insert(file.script.end(), steps.begin(), steps.end());
    ++file.keys;
  }
  if (lines.size() < 2) return error = "the recording has no --time line: nothing to replay", false;
  file.complete = ended;
  return true;
}

bool ParsePlainScript(const std::vector<std::string_view>& lines, ScriptFile& file,
                      std::string& error) {
  bool keys_seen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = lines[i];
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || text[first] == '#') continue;
    if (text.substr(first).starts_with(kTimeOption)) {
      TimeOfDay time;
      if (keys_seen || file.time_of_day || !ParseTimeLine(text.substr(first), time)) {
        return error = LineError(i + 1, "one --time HH:MM:SS.CC line, before the keys"), false;
      }
      file.time_of_day = time;
      continue;
    }
    if (text.substr(first).starts_with(kLanguageOption)) {
      Language language = kDefaultLanguage;
      if (keys_seen || file.language || !ParseLanguageLine(text.substr(first), language)) {
        return error = LineError(i + 1, "one --lang ru|en line, before the keys"), false;
      }
      file.language = language;
      continue;
    }
    std::vector<ScriptStep> steps;
    std::string why;
    if (!ParseKeyScript(text, steps, why)) return error = LineError(i + 1, why), false;
    if (file.script.size() + steps.size() > kMaxScriptSteps) {
      return error = LineError(i + 1, "the script grows past its limit of steps"), false;
    }
    file.script.insert(file.script.end(), steps.begin(), steps.end());
    keys_seen = true;
  }
  return true;
}

}  // namespace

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
                                                         Language language) {
  const int fd = CreateNewFile(AT_FDCWD, path);
  if (fd < 0) {
    error = errno == EEXIST ? "the recording " + path + " exists already; give a new name"
                            : SystemError("cannot create the recording", path);
    return nullptr;
  }
  std::unique_ptr<RecordingWriter> writer(new RecordingWriter(fd, path));
  writer->WriteLine(HeaderText(), false);
  // The original's language goes unsaid, so that its recordings stay as they always were.
  const bool says_language = language != kDefaultLanguage;
  writer->WriteLine(std::string(kTimeOption) + " " + FormatTimeOfDay(time), !says_language);
  if (says_language) {
    writer->WriteLine(std::string(kLanguageOption) + " " + LanguageCode(language), true);
  }
  if (!writer->error_.empty()) {
    error = writer->error_;
    return nullptr;
  }
  return writer;
}

RecordingWriter::~RecordingWriter() { close(fd_); }

void RecordingWriter::Key(KeyEvent key) {
  std::string text = idle_polls_ > 0 ? "poll:" + std::to_string(idle_polls_) + " " : "";
  text += KeyToken(key);
  idle_polls_ = 0;
  ++keys_;
  WriteLine(text, true);
}

void RecordingWriter::Break() {
  std::string text = idle_polls_ > 0 ? "poll:" + std::to_string(idle_polls_) + " " : "";
  text += "Ctrl-Break";
  idle_polls_ = 0;
  ++keys_;
  WriteLine(text, true);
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
  if (!WriteAll(fd_, text + tail)) {
    error_ = SystemError("cannot write the recording", path_);
  } else if (sync && fdatasync(fd_) != 0) {
    error_ = SystemError("cannot save the recording", path_);
  }
}

bool ParseScriptFile(std::string_view text, ScriptFile& file, std::string& error) {
  file = ScriptFile{};
  bool cut_line = false;
  const std::vector<std::string_view> lines = WholeLines(text, cut_line);
  const bool recording = text.starts_with(std::string(kHeaderWord) + " ");
  if (!recording) {
    std::vector<std::string_view> all = lines;
    // A hand-written script need not end in a newline.
    if (cut_line)
      all.push_back(
          text.substr(text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1));
    return ParsePlainScript(all, file, error);
  }
  return ParseRecording(lines, file, error);
}

bool ReadScriptFile(const std::string& path, ScriptFile& file, std::string& error) {
  // Non-blocking, so that a FIFO named by mistake is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return error = SystemError("cannot open", path), false;
  struct stat info {};
  std::string text;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!ok) {
    error = path + " is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > kMaxScriptFileBytes) {
    error = path + " is larger than a script can be";
    ok = false;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = SystemError("cannot read", path);
        ok = false;
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (text.size() > kMaxScriptFileBytes) {
        error = path + " is larger than a script can be";
        ok = false;
        break;
      }
    }
  }
  close(fd);
  if (!ok) return false;
  if (!ParseScriptFile(text, file, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace kotir
