// What every device on a POSIX host does alike for the console: the terminal the program was
// started from, standard input and output, and the clock of the day.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kotir {

// The ANSI sequence that blanks a terminal and homes its cursor.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

void WriteStdout(std::string_view utf8);
// Clears the terminal, when standard output is one; a file or a pipe gets nothing.
void ClearTerminal();

// The longest console line the program ever keeps: a Pascal string's 255 characters.
inline constexpr size_t kMaxLineChars = 255;

// Console lines from bytes, for every device alike: a line ends at '\n' (a '\r' before it is
// dropped) and keeps at most kMaxLineChars UTF-8 characters; the rest of a longer line is
// discarded as it comes, so that no line takes more memory than that, however long it is.
class LineAssembler {
 public:
  // True when `byte` ends a line, which is then in `line`.
  bool Add(char byte, std::string& line);
  // At the end of the input: true when a last line without its newline is in `line`.
  bool Finish(std::string& line);

 private:
  void TakeLine(std::string& line);

  std::string kept_;
  size_t chars_ = 0;
  bool started_ = false;  // a byte of the line has come, kept or not
  bool dropping_ = false;
};

// One console line from `in` through a LineAssembler; false at the end of the input.
bool ReadConsoleLine(std::istream& in, std::string& line);

// Lines of standard input (or of `fd`), read without blocking for longer than asked, so that
// the caller can look for a break in between.
class StdinLines {
 public:
  enum class Status { kLine, kEnd, kNothingYet };
  explicit StdinLines(int fd = 0) : fd_(fd) {}
  // Waits at most timeout_ms for input; kLine with `line` set when a line is complete.
  Status Read(int timeout_ms, std::string& line);

 private:
  int fd_;
  LineAssembler assembler_;
  bool ended_ = false;
};

}  // namespace kotir
