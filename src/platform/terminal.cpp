// Standard input and output with POSIX calls: stdin is read a byte at a time after poll(), so
// no stdio buffer holds input that poll() cannot see, and stdout is written unbuffered.
#include "platform/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace kotir {

void WriteStdout(std::string_view utf8) {
  // Straight to the descriptor, unbuffered: a write that fails (a reader gone away, a full
  // disk) only loses the text, and nothing is left waiting to fail again at exit.
  while (!utf8.empty()) {
    const ssize_t written = write(STDOUT_FILENO, utf8.data(), utf8.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    utf8.remove_prefix(static_cast<size_t>(written));
  }
}

void ClearTerminal() {
  if (isatty(STDOUT_FILENO)) WriteStdout(kClearScreen);
}

TimeOfDay LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10'000'000)};
}

StdinLines::Status StdinLines::Read(int timeout_ms, std::string& line) {
  if (ended_) return Status::kEnd;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&input, 1, timeout_ms);
  // A signal (SIGINT, SIGTERM) interrupts the wait so that the caller sees the break at once.
  if (ready == 0 || (ready < 0 && errno == EINTR)) return Status::kNothingYet;
  for (;;) {
    char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) return Status::kNothingYet;
    if (got <= 0) {
      ended_ = true;
      // A last line without its newline still counts.
      if (partial_.empty()) return Status::kEnd;
      line.swap(partial_);
      partial_.clear();
      return Status::kLine;
    }
    if (c == '\n') {
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      line.swap(partial_);
      partial_.clear();
      return Status::kLine;
    }
    partial_ += c;
    // Read on only while more is waiting; otherwise give the caller its look at breaks.
    pollfd more{STDIN_FILENO, POLLIN, 0};
    if (poll(&more, 1, 0) <= 0) return Status::kNothingYet;
  }
}

}  // namespace kotir
