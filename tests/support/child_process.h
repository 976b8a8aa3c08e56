// Runs another program of the build from a test: an argument vector, never a shell, so that no
// path or argument is ever parsed as shell text.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kotir::testing {

struct ChildRun {
  int exit_code = -1;  // -1 when the program did not exit by itself
  int signal = 0;      // the signal that ended it, if one did
  std::string out, err;
};

// Runs argv[0] (a path) with the arguments that follow, in `working_dir`, with `input` as its
// standard input. Standard input, output and errors pass through files in `working_dir`. A
// program still running after `limit_s` seconds is killed, so that a hang fails the test.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& working_dir,
                  const std::string& input = "", unsigned limit_s = 30);

// A child process that holds the exclusive flock of `path` (made when missing) from when the
// object is made until it goes, as another program holding a file's lock would.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Lets go of the lock, and waits for the child to end.
  void Release();

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;  // the child holds on until this end of its pipe is closed
};

}  // namespace kotir::testing
