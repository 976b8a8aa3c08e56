// The harness's device: a virtual clock that only Delay advances, keys from a script delivered
// one at a time, screenshots, a recording of the speaker and a JSON line at every key read.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/state_log_writer.h"
#include "base/formats/wav_writer.h"
#include "machine/seam/device.h"
#include "machine/speaker/speaker.h"
#include "script/key_script.h"

namespace kotir {

// What graphics start meets.
struct GraphicsScenario {
  enum class Kind {
    Ok,             // graphics opens
    Absent,         // no display at all: graphics start fails with -2
    MissingDriver,  // the first `value` starts fail with -3, then graphics opens
    Error,          // every start fails with the code `value`
  };
  Kind kind = Kind::Ok;
  int value = 0;
};

// The exit codes of the harness's own ends: the script ran out while the program asked for a
// key; an output (log, recording, screenshot) could not be written, or the recording would
// pass the WAV format's limit.
inline constexpr int kReplayStopExitCode = 3;
inline constexpr int kReplayOutputFailedExitCode = 4;

struct HeadlessOptions {
  std::vector<ScriptStep> script;
  std::optional<TimeOfDay> time_of_day;  // none: the real local time
  GraphicsScenario graphics;
  std::string shots_dir;  // where shots go; empty: none are saved
  // False: the picture is drawn only for the screenshots, and without a shots folder not at
  // all (the surface then keeps its drawing state alone). True, for the tests that read the
  // surface itself: always drawn.
  bool always_draw = true;
  std::string wav_path;                             // the speaker's recording; empty: none is made
  uint64_t wav_max_frames = WavWriter::kMaxFrames;  // the run stops before passing it
  std::istream* input = nullptr;                    // console line input; none: at its end at once
  std::ostream* output = nullptr;                   // console text; none: dropped
  bool output_is_terminal = false;                  // then ClearText clears it
  std::ostream* log = nullptr;                      // the JSON lines; none: no log
  std::string log_name;                             // how messages name the log
  std::ostream* errors = nullptr;  // the harness's own complaints (files it cannot write)
  // The program's state as JSON object members ("Name":value,...), for every log line.
  std::function<std::string()> state_fields;
  // Asked for one more step whenever the script has run out, so that a driver in the same
  // process can choose each key by what the program shows; none: the script's end.
  std::function<std::optional<ScriptStep>()> next_step;
};

class HeadlessDevice : public Device {
 public:
  explicit HeadlessDevice(HeadlessOptions options);
  HeadlessDevice(const HeadlessDevice&) = delete;
  HeadlessDevice& operator=(const HeadlessDevice&) = delete;

  void Attach(const Surface& surface) override { surface_ = &surface; }
  bool WantsPictures() override { return options_.always_draw || !options_.shots_dir.empty(); }
  void PollKeys(KeySink& keys) override;
  void WaitKeys(KeySink& keys) override;
  void SetSpeaker(uint16_t freq_hz) override;
  void Delay(uint32_t delay_ms) override;
  TimeOfDay ReadTimeOfDay() override;
  bool HasDisplay() override;
  int OpenGraphics(const std::string& driver_path) override;
  void SetVideoMode(VideoMode mode) override { mode_ = mode; }
  void WriteText(std::string_view utf8) override;
  bool ReadLine(std::string& utf8) override;
  void ClearText() override;
  void BeforeKeyRead(int keys_read) override { WriteLogLine(keys_read, std::nullopt); }
  void BeforeLineRead(int keys_read) override { WriteLogLine(keys_read, std::nullopt); }
  void Finish(int exit_code, int keys_read) override;

  uint64_t clock_frames() const { return clock_frames_; }
  VideoMode video_mode() const { return mode_; }
  // How much of the speaker, from virtual time 0, has gone into the WAV file.
  uint64_t recorded_frames() const { return wav_.frames(); }

 private:
  // Puts the script's next key (or break) into `keys` when they are empty. A poll may find
  // nothing while the script says so; a blocking wait skips that. Throws RunStop at the
  // end of the script.
  void Feed(KeySink& keys, bool blocking);
  [[noreturn]] void Stop();
  void EndRun(int exit_code);
  // Ends the run at an output that failed, with the message; the other outputs keep what
  // they hold so far, and the log, if it still works, gets its end line.
  [[noreturn]] void Fail(const std::string& message, bool log_works = true);
  void SaveShot(const std::string& name);
  void WriteLogLine(int keys_read, std::optional<int> exit_code);
  void CatchUpRecording();
  void Complain(const std::string& message);

  HeadlessOptions options_;
  StateLogWriter log_writer_;
  const Surface* surface_ = nullptr;
  VideoMode mode_ = VideoMode::Text;
  ScriptPlayer script_player_;
  int graphics_starts_ = 0;
  int keys_read_ = 0;  // as last told by the console

  uint64_t clock_frames_ = 0;
  // The last speaker change at the current frame: changes within one frame collapse to the
  // last one anyway, and holding it keeps the synthesizer's queue from ever filling up.
  std::optional<SpeakerChange> held_change_;
  // Only for a WAV file: its queue is 64 KB that a run without one would zero at its start.
  std::unique_ptr<SpeakerSynth> synth_;
  WavWriter wav_;
  bool wav_opened_ = false;
  bool failing_ = false;  // Fail is on its way: nothing more is checked
};

}  // namespace kotir
