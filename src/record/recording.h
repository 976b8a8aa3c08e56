// Recorded games: the time of day the game read and every key it read, with the polls that
// found no key before each, written as the harness's script language so that a person can read
// and edit it, and `kotir-replay --script` or `kotir --play` replays it exactly.
//
// A recording, line by line; each line ends with " ~" and a CRC-32 of the file from its first
// byte up to that mark, so that a changed, lost or reordered line is found:
//   kotir-recording 1 VERSION      the format and the program version that made it
//   --time HH:MM:SS.CC             the time of day the market is drawn from
//   --lang en                      only in a game played in English: the texts' language
//   --daily YYYY-MM-DD             only in a game of a date's market (DailyMarket), which the
//                                  --time line must then be
//   poll:N TOKEN                   one key (or Ctrl-Break) per line, after N empty polls
//   poll:N                         N empty polls, written when the picture changed while the
//                                  game waited (its ticker moved), so that a game cut off
//                                  between keys goes on from the picture it showed
//   end KEYS                       the game ended; KEYS counts the key lines
// A file without its end line was cut (the program killed, the machine stopped): it is valid up
// to its last whole line, and a last line without its newline is dropped. An empty file, or one
// that ends inside the first line, was cut before its time was written, and is refused. Anything
// else out of place (a wrong check, a bad token, anything after the end line, another version)
// is damage, and the whole file is refused before anything is replayed. A recording holds no
// more than the script limits allow (kMaxScriptSteps, kMaxScriptIdlePolls): the writer stops
// before a line that would pass them.
//
// A recording without a --lang line was played in the original's Russian: so were all those
// made before the game had a second language.
//
// Any other script file: `#` starts a comment line, a `--time HH:MM:SS.CC` line, a
// `--lang ru|en` line and a `--daily YYYY-MM-DD` line (whose market is the time, unless a --time
// line says the same) may come before the keys, and every other line holds key tokens; nothing
// is checked but the syntax.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/system/daily_market.h"
#include "base/text/language.h"
#include "machine/seam/device.h"
#include "machine/seam/keyboard.h"
#include "script/key_script.h"

namespace kotir {

// The format number in the first line; a reader refuses any other.
inline constexpr int kRecordingFormat = 1;
// A script file is refused past this size, so that a wrong file cannot exhaust the memory.
inline constexpr size_t kMaxScriptFileBytes = 64U << 20;

// HH:MM:SS.CC.
std::string FormatTimeOfDay(const TimeOfDay& time);
// The first line of the recordings this program writes and reads: the format and its version.
std::string RecordingHeader();

struct ScriptFile;

// A recording's check after its header or after one of its key lines, with the bytes that its
// keys give the program's reads by then (an extended key two): what names a game as far as it
// was read.
struct RecordingCheck {
  uint64_t bytes = 0;
  uint32_t crc = 0;
};

class RecordingWriter {
 public:
  // Creates `path` (never over an existing file, never through a link) and writes the header.
  // Returns null and says why in `error` when it cannot, and then leaves no file behind.
  static std::unique_ptr<RecordingWriter> Create(const std::string& path, const TimeOfDay& time,
                                                 std::string& error,
                                                 Language language = kDefaultLanguage,
                                                 std::optional<CivilDate> daily = {});
  // Opens the cut recording at `path` to play its game on: `file` gets what it holds, and the
  // keys written next follow its last whole line, so that the game stays one recording. The
  // first file.keys keys given are the recording's own, replayed: they are not written again.
  // Null, with the reason in `error`, for a finished or damaged recording.
  static std::unique_ptr<RecordingWriter> Continue(const std::string& path, ScriptFile& file,
                                                   std::string& error);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Polls that found no key.
  void IdlePoll(uint64_t polls = 1);
  // The polls since the last line, on a line of their own (not synced): the picture they led to
  // is about to be shown.
  void Polls();
  // Each key is written before the program reads it, so a kill loses at most that key; it is
  // flushed to the disk with F2, which closes a day, and F10, which ends the game, so that a
  // power cut loses at most the day in progress and a key costs no wait for the disk.
  void Key(KeyEvent key);
  void Break();
  // The end line; nothing is written after it.
  void End();

  int keys() const { return keys_; }
  // The game as far as the program has read its keys (`bytes_read`, an extended key two), for
  // the results log: 8 hex digits of a CRC-32 of the recording up to the last of those keys'
  // lines, then of the file's name. A game played on from its recording is named as the run
  // that recorded it would have named it; two games of one market with the same keys are not.
  std::string GameId(int bytes_read) const;
  // The first write that failed, empty while none has; nothing more is written after one.
  const std::string& error() const { return error_; }

 private:
  RecordingWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // `bytes`: what the key gives the program's reads.
  void KeyLine(const std::string& token, bool sync, int bytes);
  // Whether the steps and polls of one more line stay within a script's limits; says so once
  // when they do not.
  bool Fits(size_t steps);
  void WriteLine(const std::string& text, bool sync);
  void RemoveFile() const;

  int fd_;
  std::string path_;
  // Where the last whole line ends, asked of the file once: a seek at every line was a system
  // call at each step of the ticker.
  int64_t end_ = -1;
  uint32_t crc_ = 0;
  uint64_t idle_polls_ = 0;    // since the last key
  size_t steps_ = 0;           // of the script the key lines replay as
  uint64_t replay_polls_ = 0;  // the empty polls of those lines
  int keys_ = 0;
  int replayed_keys_ = 0;             // of a continued recording, still to come before any new one
  uint64_t replayed_tail_polls_ = 0;  // its polls after its last key, still to come
  // The check after the header and after each key line, with the bytes read by then.
  std::vector<RecordingCheck> checks_;
  uint64_t bytes_ = 0;  // that the key lines so far give the program
  bool ended_ = false;
  std::string error_;
};

struct ScriptFile {
  std::optional<TimeOfDay> time_of_day;
  // A recording's always (Russian without its line), a plain script's only when it says.
  std::optional<Language> language;
  // The date whose market is played (then time_of_day is that market's).
  std::optional<CivilDate> daily;
  std::vector<ScriptStep> script;
  bool is_recording = false;
  bool complete = true;  // false for a recording cut before its end line
  int keys = 0;          // a recording's key lines
  // A recording's checks after its header and after each key line, and the polls of its lines
  // of polls alone after its last key.
  std::vector<RecordingCheck> key_checks;
  uint64_t tail_polls = 0;
};

// Parses a whole script file; on a refusal returns false with "line N: why" in `error`.
bool ParseScriptFile(std::string_view text, ScriptFile& file, std::string& error);
// Reads and parses the file at `path` (a regular file of at most kMaxScriptFileBytes).
bool ReadScriptFile(const std::string& path, ScriptFile& file, std::string& error);

}  // namespace kotir
