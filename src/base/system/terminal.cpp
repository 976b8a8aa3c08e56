// Standard input and output with POSIX calls: stdin is read a byte at a time after poll(), so
// no stdio buffer holds input that poll() cannot see, and stdout is written unbuffered.
#include "base/system/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <streambuf>

#include "base/formats/utf8.h"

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

namespace {

// Whether input waits on `fd` within `timeout_ms`: 1 when it does (or the end has come), 0
// when not yet, -1 when the wait was broken off.
int WaitForInput(int fd, int timeout_ms) {
#ifdef _WIN32
  // A pipe says what waits in it; a file or a console is read at once.
  // msvcrt hands the handle out as an integer.
  const auto handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
  if (GetFileType(handle) != FILE_TYPE_PIPE) return 1;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0));
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return 1;
    if (GetTickCount64() >= deadline) return 0;
    Sleep(5);
  }
#else
  pollfd input{fd, POLLIN, 0};
  const int ready = poll(&input, 1, timeout_ms);
  if (ready == 0) return 0;
  if (ready < 0 && errno == EINTR) return -1;
  // An error is met by the read that follows.
  return 1;
#endif
}

// A character has at most 4 bytes, which bounds the line even for input that is no UTF-8.
constexpr size_t kMaxLineBytes = 4 * kMaxLineChars;

}  // namespace

bool LineAssembler::Add(char byte, std::string& line) {
  if (byte == '\n') {
    if (!dropping_ && !kept_.empty() && kept_.back() == '\r') kept_.pop_back();
    TakeLine(line);
    return true;
  }
  started_ = true;
  if (StartsCodePoint(byte)) {
    ++chars_;
    dropping_ = dropping_ || chars_ > kMaxLineChars;
  }
  dropping_ = dropping_ || kept_.size() >= kMaxLineBytes;
  if (!dropping_) kept_ += byte;
  return false;
}

bool LineAssembler::Finish(std::string& line) {
  if (!started_) return false;
  TakeLine(line);
  return true;
}

void LineAssembler::TakeLine(std::string& line) {
  line = kept_;
  kept_.clear();
  chars_ = 0;
  started_ = false;
  dropping_ = false;
}

bool ReadConsoleLine(std::istream& in, std::string& line) {
  LineAssembler assembler;
  std::streambuf* input = in.rdbuf();
  if (input == nullptr) return false;
  for (;;) {
    const int c = input->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return assembler.Finish(line);
    }
    if (assembler.Add(static_cast<char>(c), line)) return true;
  }
}

StdinLines::Status StdinLines::Read(int timeout_ms, std::string& line) {
  if (ended_) return Status::kEnd;
  // A signal (SIGINT, SIGTERM) interrupts the wait so that the caller sees the break at once.
  if (WaitForInput(fd_, timeout_ms) <= 0) return Status::kNothingYet;
  for (;;) {
    char c = 0;
    const ssize_t got = read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) return Status::kNothingYet;
    if (got <= 0) {
      ended_ = true;
      // A last line without its newline still counts.
      return assembler_.Finish(line) ? Status::kLine : Status::kEnd;
    }
    if (assembler_.Add(c, line)) return Status::kLine;
    // Read on only while more is waiting; otherwise give the caller its look at breaks.
    if (WaitForInput(fd_, 0) <= 0) return Status::kNothingYet;
  }
}

}  // namespace kotir
