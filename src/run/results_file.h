// The window program's results log: where each game is kept for `kotir --results` to print.
#pragma once

#include <string>

#include "results/results_log.h"

namespace kotir {

// Appends `result` to the log at `path` (empty: no home folder is known); says on standard
// error, under the name `program`, why it could not.
void KeepResultInLog(const std::string& program, const std::string& path, const GameResult& result);

}  // namespace kotir
