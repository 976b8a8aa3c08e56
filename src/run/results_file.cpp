// Keeping a result in the results log.
#include "run/results_file.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/files/file_calls.h"
#include "base/messages/messages.h"
#include "base/text/printable.h"

namespace kotir {

ResultsKeeper::ResultsKeeper(std::string program, std::string path)
    : program_(std::move(program)), path_(std::move(path)) {}

ResultsKeeper::~ResultsKeeper() {
  if (keeping_.joinable()) keeping_.join();
}

void ResultsKeeper::AddPending() {
  // A start neither makes the log nor waits for its lock: what stays pending, the next game
  // adds.
  std::error_code ec;
  if (path_.empty() || !std::filesystem::exists(Utf8Path(PendingResultsPath(path_)), ec)) return;
  const KeptResult kept = KeepResult(path_, nullptr, 0);
  if (kept.where != KeptResult::Where::kPending) Report(kept);
}

void ResultsKeeper::Keep(const GameResult& result) {
  if (path_.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_.c_str(), Tr("no home folder to keep the results in"));
    return;
  }
  if (keeping_.joinable()) keeping_.join();
  keeping_ = std::thread([this, result] { Report(KeepResult(path_, &result)); });
}

void ResultsKeeper::Report(const KeptResult& kept) const {
  // One line for each: a player told that a game waits is told when it is in.
  std::string line;
  if (kept.pending_added > 0) {
    line = Tr("the games kept in %s while the log was locked are now in it: %s",
              {Printable(PendingResultsPath(path_)), std::to_string(kept.pending_added)});
  }
  if (kept.where == KeptResult::Where::kPending) {
    line = Tr("%s; the game is kept in %s until the log is free",
              {kept.error, Printable(PendingResultsPath(path_))});
  } else if (!kept.error.empty()) {
    line = kept.error;
  }
  if (!line.empty()) std::fprintf(stderr, "%s: %s\n", program_.c_str(), line.c_str());
}

void KeepResultInLog(const std::string& program, const std::string& path,
                     const GameResult& result) {
  ResultsKeeper keeper(program, path);
  keeper.Keep(result);
}

}  // namespace kotir
