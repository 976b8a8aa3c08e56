// The console text of the window's program: the terminal it was started from, standard input
// and output, and the clock of the day.
#pragma once

#include <string>
#include <string_view>

#include "platform/device.h"

namespace kotir {

void WriteStdout(std::string_view utf8);
// Clears the terminal, when standard output is one; a file or a pipe gets nothing.
void ClearTerminal();
// The local time with hundredths of a second.
TimeOfDay LocalTimeOfDay();

// Lines of standard input, read without blocking for longer than asked, so that the caller
// can look for a break in between.
class StdinLines {
 public:
  enum class Status { kLine, kEnd, kNothingYet };
  // Waits at most timeout_ms for input; kLine with `line` set when a line is complete.
  Status Read(int timeout_ms, std::string& line);

 private:
  std::string partial_;
  bool ended_ = false;
};

}  // namespace kotir
