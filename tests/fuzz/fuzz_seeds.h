// Where a fuzzer writes its seeds: the corpus folder it was started with, and only while that
// folder is missing or empty, so that a corpus that has grown is never written into.
#pragma once

#include <filesystem>
#include <system_error>

namespace kotir::fuzz {

// The first argument that is no option, made as a folder when missing; empty when there is
// none, it cannot be made, or it already holds inputs.
inline std::filesystem::path EmptyCorpus(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    const std::filesystem::path dir = argv[i];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_empty(dir, error)) return {};
    return dir;
  }
  return {};
}

}  // namespace kotir::fuzz
