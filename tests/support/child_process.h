// Runs another program of the build from a test: an argument vector, never a shell, so that no
// path or argument is ever parsed as shell text.
#pragma once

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

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempDir& operator=(TempDir&& other) noexcept;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

}  // namespace kotir::testing
