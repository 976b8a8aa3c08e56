// Runs a program as a child with its standard streams arranged as a test needs (closed, a
// file, a pipe nobody reads) and its environment added to, within a time limit, and tells
// how it ended and how much memory it took at most. (support/child_process.h runs a child
// the ordinary way.)
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kotir::testing {

struct ChildStream {
  enum class Kind {
    DevNull,     // /dev/null
    Closed,      // no descriptor at all
    File,        // `path`: read from, or written to (created, truncated)
    BrokenPipe,  // the write end of a pipe whose read end is already closed
  };
  Kind kind = Kind::DevNull;
  std::string path;
};

struct ArrangedChild {
  std::vector<std::string> args;  // args[0] is the program's path
  std::string dir = ".";          // working directory
  std::array<ChildStream, 3> streams;
  std::vector<std::string> env;  // NAME=VALUE added to the environment
  int timeout_s = 30;            // then the child is killed
  // RLIMIT_FSIZE in the child, as `prlimit --fsize` sets it; 0 for none.
  unsigned long file_size_limit_bytes = 0;
};

struct ArrangedRun {
  int status = 0;  // as from waitpid
  bool timed_out = false;
  long max_rss_kb = 0;  // the child's peak resident memory

  bool exited() const;
  int exit_code() const;  // -1 unless it exited
  int signal() const;     // 0 unless a signal ended it
  std::string Describe() const;
};

ArrangedRun RunArranged(const ArrangedChild& child);

}  // namespace kotir::testing
