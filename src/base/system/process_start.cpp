// The standard streams at start-up, with POSIX calls.
#include "base/system/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace kotir {

namespace {

// A program that cannot even make its standard streams safe cannot start.
constexpr int kCannotStartExitCode = 1;

bool IsClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void PrepareProcess() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!IsClosed(fd)) continue;
    // The lowest free number is taken, and the numbers below `fd` are open by now.
    const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd) std::_Exit(kCannotStartExitCode);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A file-size limit (prlimit --fsize, ulimit -f) then fails the write with EFBIG, which every
  // writer already meets as a full disk, instead of killing the program mid-line.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace kotir
