// Keeping a result in the results log.
#include "run/results_file.h"

#include <cstdio>

#include "base/messages/messages.h"

namespace kotir {

void KeepResultInLog(const std::string& program, const std::string& path,
                     const GameResult& result) {
  std::string error;
  if (path.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), Tr("no home folder to keep the results in"));
  } else if (!AppendResult(path, result, error)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
  }
}

}  // namespace kotir
