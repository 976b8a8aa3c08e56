// The benchmark's event log.
#include "desktop/bench_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/messages/messages.h"

namespace kotir {

// Writes a line to a new file for each event: a word, the time in nanoseconds and the event's
// numbers. With no path, or a file that cannot be opened, `file_` is null and events are dropped.
BenchLog::BenchLog() : BenchLog(std::getenv("KOTIR_BENCH_LOG")) {}

BenchLog::BenchLog(const char* path) {
  if (path == nullptr || *path == 0) return;
  const int fd = CreateNewFile(AT_FDCWD, path);
  if (fd >= 0) file_ = fdopen(fd, "w");
  if (file_ == nullptr) {
    // Saved at once, since the calls that build and print the message may change errno.
    const int error = errno;
    std::fprintf(stderr, "kotir: %s: %s\n", Tr("no benchmark log: %s", {path}).c_str(),
                 std::strerror(error));
    // Reached with a valid descriptor only when fdopen failed; otherwise the stream owns it.
    if (fd >= 0) close(fd);
  }
}

BenchLog::~BenchLog() { Close(); }

void BenchLog::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Makes a second Close, such as the destructor's, do nothing.
  file_ = nullptr;
}

void BenchLog::Key(const KeyEvent& key) {
  if (file_ != nullptr) Line("key", {key.ascii, key.scan});
}

void BenchLog::Answer(uint64_t version) {
  if (file_ != nullptr) Line("answer", {version, 0});
}

void BenchLog::Present(uint64_t version) {
  if (file_ != nullptr) Line("present", {version, 0});
}

void BenchLog::Tone(uint16_t freq_hz, uint64_t shown_version, uint64_t drawn_version) {
  if (file_ != nullptr) Line("tone", {freq_hz, shown_version, drawn_version});
}

void BenchLog::Line(const char* what, std::initializer_list<uint64_t> values) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // 3 s and 5 ns give 3000000005. The widening comes first, so the product is computed in 64 bits.
  const uint64_t ns = uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
  std::fprintf(file_, "%s %" PRIu64, what, ns);
  for (const uint64_t value : values) std::fprintf(file_, " %" PRIu64, value);
  std::fputc('\n', file_);
}

}  // namespace kotir
