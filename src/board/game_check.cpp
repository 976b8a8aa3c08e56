// The recording's checks and its replay on the headless device.
#include "board/game_check.h"

#include <charconv>

#include "board/day_window.h"
#include "devices/headless/headless_device.h"
#include "kotir_version.h"
#include "record/line_check.h"
#include "record/playback_device.h"
#include "run/run.h"

namespace kotir {

namespace {

// The headless device, drawing no picture, with a recording replayed over it at once, as a
// game played on is: each recorded run of empty polls goes to the game in one piece, so that a
// game of long waits costs no more than its keys, where the harness's replay (ReplayHeadless)
// polls them one by one for its state log.
HeadlessOptions NoPictures() {
  HeadlessOptions options;
  options.always_draw = false;
  return options;
}

class HeadlessBase {
 protected:
  HeadlessBase() : headless_(NoPictures()) {}
  HeadlessDevice headless_;
};

class AtOnceReplay final : private HeadlessBase, public PlaybackDevice {
 public:
  explicit AtOnceReplay(std::vector<ScriptStep> script)
      : PlaybackDevice(headless_, std::move(script), PlaybackDevice::AtOnce{}) {}
};

GameVerdict Refusal(int status, std::string code, std::string error) {
  GameVerdict verdict;
  verdict.status = status;
  verdict.code = std::move(code);
  verdict.error = std::move(error);
  return verdict;
}

// Whether the first line is a whole recording header of another format or version: damage is
// told apart from a file that is whole but not this program's to replay.
bool OfAnotherVersion(std::string_view text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  const std::optional<CheckedLine> checked = SplitCheck(line);
  if (!checked || Crc32(checked->text) != checked->check) return false;
  return checked->text.starts_with("kotir-recording ") && checked->text != RecordingHeader();
}

// Whether the recording's lines and polls pass the limits every script has, counted before the
// whole file is parsed, so that the refusal can say so. At the limit of polls a replay at once
// takes some 0.1 s.
bool WithinStepLimits(std::string_view text) {
  size_t lines = 0;
  uint64_t polls = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lines;
    if (!line.starts_with("poll:")) continue;
    uint64_t count = 0;
    const char* first = line.data() + 5;
    const auto parsed = std::from_chars(first, line.data() + line.size(), count);
    if (parsed.ec == std::errc::result_out_of_range) return false;
    if (parsed.ec != std::errc()) continue;
    if (count > kMaxScriptIdlePolls - polls) return false;
    polls += count;
  }
  return lines <= kMaxScriptSteps;
}

}  // namespace

ReplayResult CheckGame(const ScriptFile& file) {
  ReplayResult result;
  RunSetup setup;
  setup.program = "kotir-board";
  setup.script = file.script;
  setup.time_of_day = file.time_of_day;
  setup.daily = file.daily;
  setup.language = file.language;
  setup.device_plays_script = true;
  // The run's own notes (none for a recording checked whole) are no business of the board's log.
  setup.write_messages = [](std::string_view /*text*/) {};
  setup.make_device = [](std::vector<ScriptStep> script, const RunProgress& /*progress*/,
                         std::string& /*refusal*/) -> std::unique_ptr<Device> {
    return std::make_unique<AtOnceReplay>(std::move(script));
  };
  setup.keep_result = [&result](const GameResult& kept) {
    result.reached_results = true;
    result.days_played = kept.days_played;
    result.balance = kept.balance;
    result.profit = kept.profit;
  };
  // The game's state is one a thread: replays on several threads at once reach none of
  // each other's.
  result.exit_code = Run(std::move(setup));
  return result;
}

GameVerdict JudgeRecording(std::string_view text, const CivilDate& today) {
  if (text.size() > kMaxBoardRecordingBytes) {
    return Refusal(413, "too-large", "the recording is larger than 8 MB");
  }
  if (OfAnotherVersion(text)) {
    return Refusal(400, "version",
                   std::string("the recording was made by another version; this board replays ") +
                       kVersion + "'s");
  }
  if (!WithinStepLimits(text)) {
    return Refusal(400, "steps",
                   "the recording passes the limits of a script (" +
                       std::to_string(kMaxScriptSteps) + " steps, " +
                       std::to_string(kMaxScriptIdlePolls) + " polls)");
  }
  ScriptFile file;
  std::string error;
  if (!ParseScriptFile(text, file, error)) return Refusal(400, "damaged", "damaged: " + error);
  if (!file.is_recording) return Refusal(400, "damaged", "not a recording of the game");
  if (!file.daily) return Refusal(400, "not-daily", "not a game of a date's market (--daily)");
  switch (DayOpen(*file.daily, today)) {
    case DayVerdict::Closed:
      return Refusal(410, "closed", "the board of " + FormatIsoDate(*file.daily) + " is closed");
    case DayVerdict::NotYetOpen:
      return Refusal(425, "not-open",
                     "the board of " + FormatIsoDate(*file.daily) + " is not open yet");
    case DayVerdict::Open:
      break;
  }
  if (!file.complete) {
    return Refusal(400, "unfinished", "the recording was cut off before the game's results");
  }
  GameVerdict verdict;
  verdict.date = *file.daily;
  verdict.result = CheckGame(file);
  if (!verdict.result.reached_results) {
    return Refusal(400, "unfinished", "the game does not reach its results screen");
  }
  return verdict;
}

}  // namespace kotir
