// Running a program of the build with fork and exec, its streams through files.
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <system_error>

#include "base/files/new_file.h"
#include "support/temp_dir.h"

namespace kotir::testing {

namespace fs = std::filesystem;

namespace {

// Fresh files only: a link planted at the name is refused rather than written through.
int CreateFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const fs::path& working_dir,
                  const std::string& input, unsigned limit_s) {
  if (argv.empty()) throw std::invalid_argument("RunChild needs a program");
  const fs::path in_path = working_dir / "child.stdin";
  const fs::path out_path = working_dir / "child.stdout";
  const fs::path err_path = working_dir / "child.stderr";
  const int in_write = CreateFile(in_path);
  if (in_write < 0) throw std::system_error(errno, std::generic_category(), in_path.string());
  const bool written = WriteAll(in_write, input);
  close(in_write);
  if (!written) throw std::runtime_error("cannot write the child's input");
  const int in_fd = open(in_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int out_fd = CreateFile(out_path);
  const int err_fd = CreateFile(err_path);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) {
    throw std::system_error(errno, std::generic_category(), "the child's streams");
  }

  // Everything the child needs is made before the fork: after it, only calls that are safe in
  // the child of a process that may have threads.
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  arg_pointers.reserve(args.size() + 1);
  for (std::string& arg : args) arg_pointers.push_back(arg.data());
  arg_pointers.push_back(nullptr);
  const std::string dir = working_dir.string();

  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
        dup2(err_fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    // The alarm outlives exec and ends a program that hangs.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGALRM, &default_action, nullptr);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    alarm(limit_s);
    execv(arg_pointers[0], arg_pointers.data());
    _exit(127);
  }
  close(in_fd);
  close(out_fd);
  close(err_fd);
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");

  ChildRun run;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (waited == pid && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadFileText(out_path);
  run.err = ReadFileText(err_path);
  if (run.signal == SIGALRM) run.err += "\n[killed after " + std::to_string(limit_s) + " s]\n";
  return run;
}

LockHolder::LockHolder(const fs::path& path) {
  int ready[2], release[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only calls that are safe after a fork; the read ends when the test lets go, or ends.
    close(ready[0]);
    close(release[1]);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "!", 1) != 1) _exit(1);
    char byte;
    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  const int fork_error = errno;
  close(ready[1]);
  close(release[0]);
  release_fd_ = release[1];
  if (pid_ < 0) {
    close(ready[0]);
    close(release_fd_);
    throw std::system_error(fork_error, std::generic_category(), "fork");
  }
  char byte;
  ssize_t got;
  while ((got = read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  if (got != 1) {
    Release();
    throw std::runtime_error("the child could not lock " + path.string());
  }
}

LockHolder::~LockHolder() { Release(); }

void LockHolder::Release() {
  if (release_fd_ >= 0) close(release_fd_);
  release_fd_ = -1;
  if (pid_ > 0) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

}  // namespace kotir::testing
