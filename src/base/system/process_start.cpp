// The standard streams at start-up, with POSIX calls, or Windows' on Windows.
#include "base/system/process_start.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
// windows.h before the others, which need its macros.
// clang-format off
#include <windows.h>
#include <io.h>
#include <shellapi.h>
// clang-format on
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

namespace kotir {

namespace {

// A program that cannot even make its standard streams safe cannot start.
constexpr int kCannotStartExitCode = 1;

#ifndef _WIN32
bool IsClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }
#endif

}  // namespace

#ifdef _WIN32
void PrepareProcess() {
  // A GUI program started from a console has no streams of its own: it writes to that console,
  // so that --help, --version and --results answer where they were asked.
  if ((_get_osfhandle(1) < 0 || _get_osfhandle(2) < 0) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    for (int fd = 1; fd <= 2; ++fd) {
      if (_get_osfhandle(fd) >= 0) continue;
      const HANDLE console =
          CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      const int opened = console == INVALID_HANDLE_VALUE
                             ? -1
                             : _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_WRONLY);
      if (opened >= 0 && opened != fd) {
        _dup2(opened, fd);
        _close(opened);
      }
    }
  }
  for (int fd = 0; fd <= 2; ++fd) {
    // A program started without a console or a redirection has no streams: they go nowhere.
    if (_get_osfhandle(fd) < 0) {
      const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
      if (opened < 0 || (opened != fd && _dup2(opened, fd) != 0)) std::_Exit(kCannotStartExitCode);
      if (opened != fd) _close(opened);
    }
    // Every byte as the program writes it: no CR before each LF, as on every other system.
    _setmode(fd, _O_BINARY);
  }
  // The messages are UTF-8, and so are the texts a console is to show.
  SetConsoleOutputCP(CP_UTF8);
}
#else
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
#endif

#ifdef _WIN32
std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
    arg.pop_back();
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }
#endif

}  // namespace kotir
