// The benchmark's event log.
#include "platform/sdl/bench_log.h"

#include <cinttypes>
#include <cstdlib>
#include <ctime>

namespace kotir {

// Writes a line with a wall-clock nanosecond stamp for each key or present to the file
// KOTIR_BENCH_LOG names; Line needs an open file_, so its callers check first.
BenchLog::BenchLog() {
  const char* path = std::getenv("KOTIR_BENCH_LOG");
  if (path != nullptr && *path != 0) file_ = std::fopen(path, "w");
}

BenchLog::~BenchLog() { Close(); }

void BenchLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Lets the destructor call Close again without closing the file twice.
  file_ = nullptr;
}

void BenchLog::Key(const KeyEvent& key) {
  if (file_ != nullptr) Line("key", key.ascii, key.scan);
}

void BenchLog::Present(uint64_t version) {
  if (file_ != nullptr) Line("present", version, 0);
}

void BenchLog::Line(const char* what, uint64_t a, uint64_t b) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t ns = uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
  std::fprintf(file_, "%s %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", what, ns, a, b);
  // Without this, a crash of the program would lose lines still buffered.
  std::fflush(file_);
}

}  // namespace kotir
