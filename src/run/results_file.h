// The window program's results log: where each game is kept for `kotir --results` to print.
#pragma once

#include <string>
#include <thread>

#include "results/results_log.h"

namespace kotir {

// Keeps the games' results in the log at `path` (empty: no home folder is known), and says on
// standard error, under the name `program`, what it could not keep and what it kept late.
class ResultsKeeper {
 public:
  ResultsKeeper(std::string program, std::string path);
  // Waits for a keep under way, which gives up on the log's lock within kLogLockWaitMs.
  ~ResultsKeeper();
  ResultsKeeper(const ResultsKeeper&) = delete;
  ResultsKeeper& operator=(const ResultsKeeper&) = delete;

  // At a start: adds what earlier games left pending, if the log's lock is free now.
  void AddPending();
  // On a thread of its own, so that the window answers while the log's lock is waited for.
  void Keep(const GameResult& result);

 private:
  void Report(const KeptResult& kept) const;

  std::string program_;
  std::string path_;
  std::thread keeping_;
};

// Keeps `result` as a ResultsKeeper does, and returns once it is kept.
void KeepResultInLog(const std::string& program, const std::string& path, const GameResult& result);

}  // namespace kotir
