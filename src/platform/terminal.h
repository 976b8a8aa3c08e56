// What every device on a POSIX host does alike for the console: the terminal the program was
// started from, standard input and output, and the clock of the day.
#pragma once

#include <string>
#include <string_view>

#include "platform/device.h"

namespace kotir {

// The ANSI sequence that blanks a terminal and homes its cursor.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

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
