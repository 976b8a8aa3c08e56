// The window program's results log keeper: a game's result goes into the log as its results
// screen waits for its key, once, unless the game is a replay the player never took over.
#pragma once

#include <string>

#include "platform/device.h"
#include "record/forwarding_device.h"
#include "record/playback_device.h"

namespace kotir {

// The game's state is final at the results screen's key wait, and a window closed at that wait
// still counts the game as played.
class ResultsKeeper : public ForwardingDevice {
 public:
  // `log_path` is the results log (empty: no home folder, said on standard error when a game
  // would be kept); `recording` names the game's recording, if one is made; `playback` is the
  // device replaying a recording, if one is.
  ResultsKeeper(Device& inner, TimeOfDay market, std::string recording,
                const PlaybackDevice* playback, std::string log_path)
      : ForwardingDevice(inner),
        market_(market),
        recording_(std::move(recording)),
        playback_(playback),
        log_path_(std::move(log_path)) {}

  void BeforeKeyRead(int keys_read) override;

 private:
  void Keep() const;

  TimeOfDay market_;
  std::string recording_;
  const PlaybackDevice* playback_;
  std::string log_path_;
  bool kept_ = false;
};

}  // namespace kotir
