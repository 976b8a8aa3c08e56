// The results log keeper.
#include "results_keeper.h"

#include <cstdio>

#include "game/game_state.h"
#include "platform/messages.h"
#include "record/results_log.h"

namespace kotir {

void ResultsKeeper::BeforeKeyRead(int keys_read) {
  // A replay is no new game, unless the player took it over.
  if (!kept_ && G.Day > kLastDay && (playback_ == nullptr || !playback_->replaying())) {
    kept_ = true;
    Keep();
  }
  ForwardingDevice::BeforeKeyRead(keys_read);
}

void ResultsKeeper::Keep() const {
  GameResult result;
  result.date = LocalDateTime();
  result.market = market_;
  result.days_played = G.DaysPlayed;
  result.balance = G.Balance;
  result.profit = G.Profit;
  result.recording = recording_;
  std::string error;
  if (log_path_.empty()) {
    std::fprintf(stderr, "kotir: %s\n", Tr("no home folder to keep the results in"));
  } else if (!AppendResult(log_path_, result, error)) {
    std::fprintf(stderr, "kotir: %s\n", error.c_str());
  }
}

}  // namespace kotir
