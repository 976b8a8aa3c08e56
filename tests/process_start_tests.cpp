// The programs' start with standard streams closed or leading nowhere: nothing opened later
// may take their numbers, and a reader gone away must not kill the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "arranged_child.h"
#include "base/system/process_start.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ArrangedChild;
using testing::ArrangedRun;
using testing::ChildStream;
using testing::ReadFileText;
using testing::RunArranged;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// In a child: closes the descriptors named in `closed`, leaves a pipe on the others, runs
// PrepareProcess and returns a mask of what went wrong (0 when all is well).
int PrepareWithClosed(const std::vector<int>& closed) {
  struct stat null_stat {};
  if (stat("/dev/null", &null_stat) != 0) return 1;
  int ends[2];
  if (pipe(ends) != 0) return 1;
  struct stat pipe_stat {};
  fstat(ends[1], &pipe_stat);
  for (int fd = 0; fd < 3; ++fd) dup2(ends[1], fd);
  close(ends[0]);
  close(ends[1]);
  for (int fd : closed) close(fd);
  // The defaults a program starts with, whatever the test runner set.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);

  PrepareProcess();

  int wrong = 0;
  for (int fd = 0; fd < 3; ++fd) {
    const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
    struct stat now {};
    if (fstat(fd, &now) != 0 || !SameFile(now, was_closed ? null_stat : pipe_stat)) {
      wrong |= 2 << fd;
    }
  }
  // The next file opened gets a number of its own.
  const int next = open("/dev/null", O_RDONLY);
  if (next < 3) wrong |= 16;
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  if (pipe_action.sa_handler != SIG_IGN) wrong |= 32;
  // A file-size limit set outside (prlimit --fsize) fails the write, as a full disk does.
  struct sigaction size_action {};
  sigaction(SIGXFSZ, nullptr, &size_action);
  if (size_action.sa_handler != SIG_IGN) wrong |= 64;
  return wrong;
}

TEST(PrepareProcess, PutsDevNullOnEveryClosedStandardStreamAndLeavesTheOthers) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::ostringstream name;
    for (int fd : closed) name << fd << ' ';
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(PrepareWithClosed(closed));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed: " << name.str() << "(mask of faults)";
  }
}

class ReplayStreamsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  ArrangedChild Replay(std::vector<std::string> args) const {
    ArrangedChild child;
    args.insert(args.begin(), KOTIR_REPLAY);
    child.args = std::move(args);
    child.dir = dir_.path().string();  // no title picture here: its error line is console text
    return child;
  }

  // Every line of the log is one of the harness's JSON lines.
  void ExpectOnlyLogLines(const std::string& what) const {
    std::istringstream log(ReadFileText(Path("log.jsonl")));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
      EXPECT_TRUE(line.starts_with("{\"keys\":") && line.ends_with("}"))
          << what << ": line " << lines + 1 << " of the log: " << line.substr(0, 80);
    }
    EXPECT_GT(lines, 0) << what;
  }

  testing::TempDir dir_{"kotir-streams"};
};

TEST_F(ReplayStreamsTest, AClosedStdoutOrStderrNeverLendsItsNumberToTheLog) {
  // Console text (the missing title picture's error line) for a closed stdout; the harness's
  // complaint about a shot that cannot be written for a closed stderr.
  fs::create_directories(dir_.path() / "shots" / "lost.png");
  for (int fd : {1, 2}) {
    ArrangedChild child = Replay({"--time", "10:20:30.40", "--keys", "Enter shot:lost F10 Enter",
                                  "--shots", Path("shots"), "--log", Path("log.jsonl")});
    child.streams[static_cast<size_t>(fd)].kind = ChildStream::Kind::Closed;
    const ArrangedRun run = RunArranged(child);
    EXPECT_FALSE(run.timed_out) << "closed " << fd;
    ExpectOnlyLogLines("closed " + std::to_string(fd));
  }
}

TEST_F(ReplayStreamsTest, AReaderGoneAwayCostsOnlyTheConsoleText) {
  // No display: the title's and graphics start's error lines go to the broken pipe, and the
  // program ends as it would have anyway.
  ArrangedChild child = Replay({"--graphics", "absent", "--keys", "Enter"});
  child.streams[1].kind = ChildStream::Kind::BrokenPipe;
  const ArrangedRun run = RunArranged(child);
  EXPECT_EQ(run.exit_code(), 1) << run.Describe();
}

}  // namespace
}  // namespace kotir
