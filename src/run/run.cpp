// The assembly of a run: the inputs checked before anything starts, then the device, the
// recording or the playback over it, and the run's own watch over the game outermost.
#include "run/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/files/state_log_writer.h"
#include "base/messages/messages.h"
#include "base/system/terminal.h"
#include "base/system/time_of_day.h"
#include "base/text/printable.h"
#include "game/game_run.h"
#include "game/state/game_state.h"
#include "machine/seam/forwarding_device.h"
#include "record/line_check.h"
#include "record/playback_device.h"
#include "record/recording.h"
#include "record/recording_device.h"
#include "screen/texts.h"

namespace kotir {

namespace {

// The run's own messages, each a line that names the program.
class Messages {
 public:
  Messages(std::string program, std::function<void(std::string_view)> write)
      : program_(std::move(program)), write_(std::move(write)) {}

  void OnDevice(Device* device) { device_ = device; }
  void Say(const std::string& text) const { Write(program_ + ": " + text + "\n"); }
  void Write(std::string_view text) const {
    if (device_ != nullptr) {
      device_->WriteText(text);
    } else if (write_) {
      write_(text);
    } else {
      // Not through the standard streams, which would bring their locales into the page.
      std::fwrite(text.data(), 1, text.size(), stderr);
    }
  }

 private:
  std::string program_;
  std::function<void(std::string_view)> write_;
  Device* device_ = nullptr;
};

// The state log in a file of its own, a line a write, so that a killed game leaves whole lines.
class StateLogFile {
 public:
  explicit StateLogFile(int fd) : fd_(fd) {}
  ~StateLogFile() { close(fd_); }
  StateLogFile(const StateLogFile&) = delete;
  StateLogFile& operator=(const StateLogFile&) = delete;

  bool Write(std::string_view line) const { return WriteAll(fd_, line); }

 private:
  int fd_;
};

// Outermost, the run's watch over the game: the one time of day it reads, the state log at
// every read, and the results when the game says it has reached them.
class Watch final : public ForwardingDevice {
 public:
  Watch(Device& inner, TimeOfDay market, std::optional<CivilDate> daily, Language language)
      : ForwardingDevice(inner), market_(market), daily_(daily), language_(language) {}

  void KeepState(const StateLogFile& file, StateLogWriter::Fields fields) {
    state_log_.emplace([&file](std::string_view line) { return file.Write(line); },
                       std::move(fields));
  }
  void KeepResults(std::function<void(const GameResult&)> keep, std::string recording,
                   const RecordingWriter* writer, const PlaybackDevice* playback) {
    keep_result_ = std::move(keep);
    recording_ = std::move(recording);
    writer_ = writer;
    playback_ = playback;
  }

  TimeOfDay ReadTimeOfDay() override { return market_; }
  // The program polls only between its reads: the read begun last has returned.
  void PollKeys(KeySink& keys) override {
    keys_read_ = reads_begun_;
    ForwardingDevice::PollKeys(keys);
  }
  void BeforeKeyRead(int keys_read) override {
    keys_read_ = keys_read;
    reads_begun_ = keys_read + 1;
    if (state_log_) state_log_->Write(keys_read);
    ForwardingDevice::BeforeKeyRead(keys_read);
  }
  void BeforeLineRead(int keys_read) override {
    if (state_log_) state_log_->Write(keys_read);
    ForwardingDevice::BeforeLineRead(keys_read);
  }
  void GameEnded(int keys_read) override {
    // A replay is no new game, unless the player took it over. A game played on is the one
    // its recording began, and the log keeps a recorded game once: one cut off after its
    // result was kept is not kept again.
    if (keep_result_ && (playback_ == nullptr || !playback_->replaying() || playback_->at_once())) {
      GameResult result;
      result.date = LocalDateTime();
      result.market = market_;
      result.daily = daily_;
      result.language = language_;
      result.days_played = G.DaysPlayed;
      result.balance = G.Balance;
      result.profit = G.Profit;
      result.recording = recording_;
      if (writer_ != nullptr) result.game = writer_->GameId(keys_read);
      keep_result_(result);
    }
    ForwardingDevice::GameEnded(keys_read);
  }
  const int& keys_read() const { return keys_read_; }

  void Finish(int exit_code, int keys_read) override {
    if (state_log_) state_log_->Write(keys_read, exit_code);
    ForwardingDevice::Finish(exit_code, keys_read);
  }

 private:
  TimeOfDay market_;
  std::optional<CivilDate> daily_;
  Language language_;
  int keys_read_ = 0;
  int reads_begun_ = 0;
  std::optional<StateLogWriter> state_log_;
  std::function<void(const GameResult&)> keep_result_;
  std::string recording_;
  const RecordingWriter* writer_ = nullptr;
  const PlaybackDevice* playback_ = nullptr;
};

// As std::filesystem::absolute has it, without bringing the file system library into the page.
std::string AbsoluteName(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return path;
  std::string name = folder;
  if (name.back() != '/') name += '/';
  return name + path;
}

}  // namespace

std::string RunProgress::ReplayNote() const {
  if (playback_ == nullptr) return "";
  if (!playback_->replaying()) return Tr("your game");
  if (playback_->at_once()) return Tr("replaying to where the game stopped");
  return Tr("replay at %s× (a key: faster, Esc: your game)", {std::to_string(playback_->speed())});
}

int Run(RunSetup setup) {
  RunProgress progress;
  Messages messages(setup.program, std::move(setup.write_messages));
  std::unique_ptr<Device> device;
  std::string refusal;
  auto refuse = [&](const std::string& why, bool with_usage) {
    messages.Say(why);
    if (with_usage) messages.Write(setup.usage);
    if (device) device->Finish(kRunRefused, 0);
    return kRunRefused;
  };
  if (setup.messages_on_device) {
    device = setup.make_device({}, progress, refusal);
    if (!device) return refuse(refusal, true);
    messages.OnDevice(device.get());
  }

  // A recording is checked whole before anything is replayed.
  std::optional<TimeOfDay> time = setup.time_of_day;
  std::optional<CivilDate> daily = setup.daily;
  if (daily) time = DailyMarket(*daily);
  std::optional<Language> language = setup.language;
  std::vector<ScriptStep> script = std::move(setup.script);
  std::unique_ptr<RecordingWriter> writer;
  std::string recording_name;
  if (setup.continue_recording) {
    ScriptFile file;
    std::string error;
    writer = RecordingWriter::Continue(setup.play_path, file, error);
    if (!writer) return refuse(Tr("refused: %s", {error}), false);
    recording_name = AbsoluteName(setup.play_path);
    time = file.time_of_day;
    daily = file.daily;
    if (!language) language = file.language;
    messages.Say(Tr("%s: replaying its %s keys, then the game is yours",
                    {Printable(setup.play_path), std::to_string(file.keys)}));
    script = std::move(file.script);
  } else if (!setup.play_path.empty()) {
    ScriptFile file;
    std::string error;
    if (!ReadScriptFile(setup.play_path, file, error))
      return refuse(Tr("refused: %s", {error}), false);
    if (setup.recordings_only && !file.is_recording) {
      return refuse(Tr("refused: %s is no recording of the game (its first line is not "
                       "kotir-recording's); kotir-replay --script plays a script of keys",
                       {Printable(setup.play_path)}),
                    false);
    }
    if (file.is_recording && (setup.time_of_day || setup.daily) &&
        setup.time_clashes_with_recording) {
      return refuse(Tr("a recording gives its own time; --time cannot change it"), true);
    }
    if (file.time_of_day) {
      time = file.time_of_day;
      daily = file.daily;
    }
    // A recording replays in the language it was played in, unless told otherwise.
    if (!language) language = file.language;
    if (!file.complete) {
      const std::string keys = std::to_string(file.keys);
      messages.Say(
          setup.name_play_path
              ? Tr("%s has no end line (the game was cut off); replaying its %s whole keys",
                   {Printable(setup.play_path), keys})
              : Tr("the recording has no end line (the game was cut off); replaying its "
                   "%s whole keys",
                   {keys}));
    }
    script = std::move(file.script);
  }
  // The market is fixed once, so that the recording names the time the game reads.
  const TimeOfDay market = time ? *time : LocalTimeOfDay();
  progress.daily_ = daily;
  const Language run_language = language.value_or(setup.default_language);
  UseLanguage(run_language);

  if (!writer && !setup.record_path.empty()) {
    std::string error;
    writer = RecordingWriter::Create(setup.record_path, market, error, run_language, daily);
    if (writer) {
      recording_name = AbsoluteName(setup.record_path);
    } else if (setup.recording_optional) {
      messages.Say(Tr("%s; the game goes on unrecorded", {error}));
    } else {
      return refuse(error, false);
    }
  }

  std::vector<ScriptStep> device_script, playback_script;
  (setup.device_plays_script ? device_script : playback_script) = std::move(script);
  if (!device) {
    device = setup.make_device(std::move(device_script), progress, refusal);
    if (!device) return refuse(refusal, true);
  }
  Device* inner = device.get();
  std::unique_ptr<RecordingDevice> recorder;
  std::unique_ptr<PlaybackDevice> playback;
  if (!setup.play_path.empty() && !setup.device_plays_script) {
    // A game played on is replayed at once, to the point it was cut off.
    playback = setup.continue_recording
                   ? std::make_unique<PlaybackDevice>(*inner, std::move(playback_script),
                                                      PlaybackDevice::AtOnce{})
                   : std::make_unique<PlaybackDevice>(*inner, std::move(playback_script));
    inner = playback.get();
    progress.playback_ = playback.get();
  }
  if (writer) {
    // Where the run's own messages go, unless those go to the device.
    RecordingDevice::Report report;
    if (!setup.messages_on_device) {
      report = [&messages](std::string_view line) { messages.Write(line); };
    }
    // Over the replay of a game played on, so that the keys after it go on its recording.
    recorder = std::make_unique<RecordingDevice>(*inner, *writer, std::move(report));
    inner = recorder.get();
  }

  Watch watch(*inner, market, daily, run_language);
  progress.keys_read_ = &watch.keys_read();
  if (setup.keep_result) {
    watch.KeepResults(std::move(setup.keep_result), recording_name, writer.get(), playback.get());
  }
  std::unique_ptr<StateLogFile> state_log;
  if (!setup.state_log_path.empty()) {
    const int fd = CreateNewFile(AT_FDCWD, setup.state_log_path);
    if (fd < 0) {
      messages.Say(Tr("cannot create the state log %s", {Printable(setup.state_log_path)}));
    } else {
      state_log = std::make_unique<StateLogFile>(fd);
      watch.KeepState(*state_log, std::move(setup.state_fields));
    }
  }
  try {
    return RunGame(watch);
  } catch (const RunStop& stop) {
    return stop.exit_code;
  }
}

}  // namespace kotir
