// Running a program of the build with fork and exec, its streams through files.
#include "support/child_process.h"

#include <fcntl.h>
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

}  // namespace kotir::testing
