// Children with their standard streams arranged, for the tests of the programs' streams and
// outputs.
#include "arranged_child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace kotir::testing {

namespace {

// Only async-signal-safe calls between fork and exec; any failure ends the child with 127.
[[noreturn]] void StartChild(const ArrangedChild& child, std::vector<char*>& argv,
                             std::vector<char*>& envp) {
  for (int fd = 0; fd < 3; ++fd) {
    const ChildStream& stream = child.streams[static_cast<size_t>(fd)];
    int opened = -1;
    switch (stream.kind) {
      case ChildStream::Kind::DevNull:
        opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        break;
      case ChildStream::Kind::Closed:
        close(fd);
        // This moves on to the next descriptor, past the check below that would take the unset -1
        // for a failed open.
        continue;
      case ChildStream::Kind::File:
        opened = fd == 0 ? open(stream.path.c_str(), O_RDONLY)
                         : open(stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
      case ChildStream::Kind::BrokenPipe: {
        int ends[2];
        if (pipe(ends) != 0) _exit(127);
        // With no reader left, a write to the pipe raises SIGPIPE, or fails with EPIPE if the
        // program ignores the signal.
        close(ends[0]);
        opened = ends[1];
        break;
      }
    }
    if (opened < 0) _exit(127);
    // The lowest free descriptor is handed out, so with stream 0 closed, opening stream 1 yields
    // 0: it is copied to 1 and 0 is closed again. If the number already fits, closing it would
    // lose the stream.
    if (opened != fd) {
      if (dup2(opened, fd) != fd) _exit(127);
      close(opened);
    }
  }
  // Relative stream paths were opened from the test's directory; a relative program path resolves
  // from this one.
  if (chdir(child.dir.c_str()) != 0) _exit(127);
  // The test runner's own signal settings must not hide the defaults the program starts with.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (child.file_size_limit_bytes != 0) {
    const rlimit limit{child.file_size_limit_bytes, child.file_size_limit_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  // Returns only on failure, so 127 can also mean that the program never started.
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

}  // namespace

// A status of -1, set when fork or the wait fails, counts as neither an exit nor a signal.
bool ArrangedRun::exited() const { return !timed_out && WIFEXITED(status); }

int ArrangedRun::exit_code() const { return exited() ? WEXITSTATUS(status) : -1; }

int ArrangedRun::signal() const { return !timed_out && WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

std::string ArrangedRun::Describe() const {
  if (timed_out) return "killed after its time limit";
  if (exited()) return "exit code " + std::to_string(exit_code());
  if (signal() != 0) return "killed by signal " + std::to_string(signal());
  return "status " + std::to_string(status);
}

ArrangedRun RunArranged(const ArrangedChild& child) {
  // The argument and environment arrays are built before the fork, because allocating memory in
  // the child is not async-signal-safe.
  std::vector<std::string> args = child.args;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The test's environment, with the child's own settings in place of any of the same name.
  std::vector<std::string> env = child.env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::string_view(*entry).find('='));
    bool replaced = false;
    for (const std::string& own : child.env) replaced |= own.starts_with(std::string(name) + "=");
    if (!replaced) env.emplace_back(*entry);
  }
  // Pointers are taken only once env has stopped growing, since growth may move the strings.
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) StartChild(child, argv, envp);
  ArrangedRun result;
  if (pid < 0) {
    result.status = -1;
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(child.timeout_s);
  rusage usage{};
  for (;;) {
    // Returns 0 while the child still runs; polling before the deadline check lets a child that
    // has just ended count as finished.
    const pid_t done = wait4(pid, &result.status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      result.status = -1;
      return result;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon, reaps the child and fills in
      // its usage.
      wait4(pid, &result.status, 0, &usage);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

}  // namespace kotir::testing
