// The benchmark's log is a new file or none: a name that is taken, by a file or a link, is
// left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "desktop/bench_log.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

// The log has no Flush or Close call here: the inner block ends its life before the file is read
// back, so the lines must have reached the file by the time its destructor is done.
TEST(BenchLog, WritesItsLinesIntoANewFile) {
  TempDir dir;
  const fs::path path = dir / "bench.log";
  {
    BenchLog log(path.c_str());
    ASSERT_TRUE(log.enabled());
    log.Note("software");
    log.Key({13, 28});
    log.Poll(BenchLog::kPollsPerMark - 1);
    // The call just below the mark leaves no line. The single "polls 20000 0" expected further
    // down comes from this one.
    log.Poll(BenchLog::kPollsPerMark);
    log.Answer(7);
    log.Present(7);
    log.Tone(100, 7, 8);
  }
  std::istringstream lines(ReadFileText(path));
  std::string line, what;
  uint64_t ns = 0;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "# software");
  const std::string expected[] = {"key 13 28", "polls 20000 0", "answer 7 0", "present 7 0",
                                  "tone 100 7 8"};
  // A line is a word, a time in nanoseconds and the values. The time differs from run to run, so
  // it is taken out and only has to be above zero. What getline leaves keeps its leading space, so
  // "key" and " 13 28" join to "key 13 28".
  for (const std::string& want : expected) {
    ASSERT_TRUE(std::getline(lines, line)) << want;
    std::istringstream fields(line);
    ASSERT_TRUE(fields >> what >> ns) << line;
    EXPECT_GT(ns, 0u);
    std::string values;
    std::getline(fields, values);
    EXPECT_EQ(what + values, want);
  }
  // A further word would mean an extra line, such as a second polls mark.
  EXPECT_FALSE(lines >> what);
}

// The window's benchmark reads the log while the program runs: each flush, as the program
// makes before it waits, leaves every line so far in the file.
TEST(BenchLog, HasEveryLineInTheFileAtEachFlush) {
  TempDir dir;
  const fs::path path = dir / "bench.log";
  BenchLog log(path.c_str());
  ASSERT_TRUE(log.enabled());
  // Reads the file afresh at each call and drops the times, so that two moments of the same open
  // log can be compared as plain text.
  const auto fields = [&] {
    std::istringstream lines(ReadFileText(path));
    std::string text, line, what, ns;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      words >> what >> ns;
      std::string values;
      std::getline(words, values);
      text += what + values + ";";
    }
    return text;
  };
  log.Key({13, 28});
  log.Poll(BenchLog::kPollsPerMark);
  log.Flush();
  EXPECT_EQ(fields(), "key 13 28;polls 20000 0;");
  log.Present(3);
  log.Flush();
  EXPECT_EQ(fields(), "key 13 28;polls 20000 0;present 3 0;");
}

TEST(BenchLog, NeverTruncatesOrFollowsWhatHasTheName) {
  TempDir dir;
  WriteFileText(dir / "Kotir.PCX", "the title picture");
  fs::create_symlink(dir / "Kotir.PCX", dir / "link");
  // This link's target does not exist. An open that followed it would create the target, which the
  // last check looks for.
  fs::create_symlink(dir / "made-through-the-link", dir / "dangling");
  for (const char* name : {"Kotir.PCX", "link", "dangling"}) {
    ::testing::internal::CaptureStderr();
    BenchLog log((dir / name).c_str());
    // Key and Close are called on a log that could not open its file, and both must do nothing
    // harmful.
    log.Key({13, 28});
    log.Close();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(log.enabled()) << name;
    EXPECT_EQ(errors.rfind("kotir: no benchmark log: ", 0), 0u) << errors;
    // The first newline is also the last character, so the message is exactly one line. On an
    // empty text both sides would be npos, so it is the prefix check above that demands a message.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
  }
  EXPECT_EQ(ReadFileText(dir / "Kotir.PCX"), "the title picture");
  EXPECT_FALSE(fs::exists(dir / "made-through-the-link"));
}

TEST(BenchLog, IsOffWithoutAName) {
  ::testing::internal::CaptureStderr();
  // A null name and an empty one both mean that no log was asked for, so neither prints the
  // warning that a taken name gets.
  const BenchLog unnamed(nullptr), empty("");
  EXPECT_FALSE(unnamed.enabled());
  EXPECT_FALSE(empty.enabled());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kotir
