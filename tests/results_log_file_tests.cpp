// The results log as a file on the player's disk: an append that fails leaves the log as it
// was, a line always starts on its own, a FIFO or a device in its place is refused at once, a
// log of any size is read, with only a few of its damaged lines named, and no byte of a
// recording's name acts on the terminal the table is printed on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "results/results_log.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/sample_result.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::SampleResult;
using testing::TempDir;
using testing::WriteFileText;

std::vector<double> Profits(const std::vector<GameResult>& results) {
  std::vector<double> profits;
  profits.reserve(results.size());
  for (const GameResult& r : results) profits.push_back(r.profit);
  return profits;
}

TEST(ResultsLogFile, AFailedAppendIsTakenBackAndTheNextGameIsKept) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  std::string error;
  ASSERT_TRUE(AppendResult(path, SampleResult(1), error)) << error;
  const std::string before = ReadFileText(path);
  {
    // The disk fills up 25 bytes into the next line.
    const testing::FileSizeLimit full(before.size() + 25);
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(AppendResult(path, SampleResult(2, "lost.rec"), error));
  }
  EXPECT_NE(error.find("cannot write the results log"), std::string::npos) << error;
  EXPECT_EQ(ReadFileText(path), before);
  ASSERT_TRUE(AppendResult(path, SampleResult(3), error)) << error;
  std::vector<std::string> warnings;
  EXPECT_EQ(Profits(ParseResults(ReadFileText(path), warnings)), (std::vector<double>{1, 3}));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(ResultsLogFile, AnAppendStartsOnALineOfItsOwn) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  std::string error;
  ASSERT_TRUE(AppendResult(path, SampleResult(1), error)) << error;
  // What a machine that stopped mid-write, or an older program, left behind.
  std::ofstream(path, std::ios::app) << ResultLine(SampleResult(2)).substr(0, 25);
  ASSERT_TRUE(AppendResult(path, SampleResult(3), error)) << error;
  std::vector<std::string> warnings;
  EXPECT_EQ(Profits(ParseResults(ReadFileText(path), warnings)), (std::vector<double>{1, 3}));
  EXPECT_EQ(warnings, std::vector<std::string>{"line 2 is damaged; it is skipped"});
}

TEST(ResultsLogFile, AnAppendAddsItsLineAfterANewlineOnlyWhereTheLogLacksOne) {
  const std::string first = ResultLine(SampleResult(1));
  const std::string cut = ResultLine(SampleResult(2)).substr(0, 25);
  const std::string added = ResultLine(SampleResult(3));
  struct Case {
    const char* name;
    bool exists;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"no log yet", false, "", added},
      {"an empty log", true, "", added},
      {"a whole last line", true, first, first + added},
      {"a last line without its newline", true, first.substr(0, first.size() - 1), first + added},
      {"a line cut short", true, first + cut, first + cut + "\n" + added},
      {"empty lines at the end", true, first + "\n\n", first + "\n\n" + added},
  };
  for (const Case& c : cases) {
    const TempDir dir("kotir-results");
    const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
    if (c.exists) {
      fs::create_directories(fs::path(path).parent_path());
      WriteFileText(path, c.before);
    }
    std::string error;
    ASSERT_TRUE(AppendResult(path, SampleResult(3), error)) << c.name << ": " << error;
    EXPECT_EQ(ReadFileText(path), c.after) << c.name;
  }
}

TEST(ResultsLogFile, AFifoOrADeviceInItsPlaceIsRefusedAtOnce) {
  const TempDir dir("kotir-results");
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  std::vector<GameResult> results;
  std::vector<std::string> warnings;
  EXPECT_FALSE(ReadResultsLog(fifo.string(), results, warnings, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  // With someone reading the FIFO, a write would go through to them.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  for (const fs::path& path : {fifo, fs::path("/dev/null")}) {
    error.clear();
    EXPECT_FALSE(AppendResult(path.string(), SampleResult(1), error)) << path;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << path << ": " << error;
  }
  char byte = 0;
  EXPECT_NE(read(reader, &byte, 1), 1) << "a line went into the FIFO";
  close(reader);
  // With nobody reading, opening it for writing would wait for a reader for ever.
  EXPECT_FALSE(AppendResult(fifo.string(), SampleResult(1), error));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}

TEST(ResultsLogFile, EmptyLinesCostNothingAndOnlyTheFirstDamagedLinesAreNamed) {
  const std::string good = ResultLine(SampleResult(5));
  std::string text = good + std::string(100'000, '\n');
  for (int i = 0; i < 1000; ++i) text += "garbage\n";
  text += std::string(3 * ResultsParser::kMaxLineBytes, 'x') + "\n" + good;
  std::vector<std::string> warnings;
  EXPECT_EQ(ParseResults(text, warnings).size(), 2U);
  const std::vector<std::string> expected = {
      "line 100002 is damaged; it is skipped", "line 100003 is damaged; it is skipped",
      "line 100004 is damaged; it is skipped", "line 100005 is damaged; it is skipped",
      "line 100006 is damaged; it is skipped", "and 996 more damaged lines are skipped"};
  EXPECT_EQ(warnings, expected);
}

// A log written by years of games: larger than any limit a whole read would set.
std::string LargeLog(size_t min_bytes, size_t& lines) {
  std::string text;
  for (lines = 0; text.size() < min_bytes; ++lines) {
    text += ResultLine(SampleResult(static_cast<double>(lines % 1000),
                                    "/home/p/games/" + std::to_string(lines) + ".rec"));
  }
  return text;
}

TEST(ResultsLogFile, ALogOfAnySizeIsReadWholeInPieces) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  fs::create_directories(fs::path(path).parent_path());
  size_t lines = 0;
  const std::string text = LargeLog(size_t{17} << 20, lines);
  WriteFileText(path, text);
  std::vector<GameResult> results;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(ReadResultsLog(path, results, warnings, error)) << error;
  EXPECT_EQ(results.size(), lines);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(results.back().recording, "/home/p/games/" + std::to_string(lines - 1) + ".rec");
  // No log yet: no games, and no error.
  EXPECT_TRUE(ReadResultsLog((dir / "none").string(), results, warnings, error)) << error;
  EXPECT_TRUE(results.empty());
}

TEST(ResultsLogFile, TheTableShowsARecordingsNameWithNothingATerminalActsOn) {
  const std::string name =
      "a\xc2\x9b"
      "2J\u202eb\x1b[31m\x7f\xffЖ.rec";
  const std::string table = FormatResultsTable({SampleResult(1, name)});
  EXPECT_NE(table.find("a\\u009b2J\\u202eb\\x1b[31m\\x7f\\xffЖ.rec"), std::string::npos) << table;
  for (const std::string_view raw : {"\xc2\x9b", "\u202e", "\x1b", "\x7f", "\xff"}) {
    EXPECT_EQ(table.find(raw), std::string::npos) << table;
  }
  // The log itself keeps the name as it was.
  std::vector<std::string> warnings;
  EXPECT_EQ(ParseResults(ResultLine(SampleResult(1, name)), warnings).at(0).recording, name);
}

// A game whose log is locked by a stopped program or a stuck network lock must still end: its
// result waits beside the log until the lock is free, and then goes in once.
TEST(ResultsLogFile, AGameMeetingALockedLogLeavesItsResultPendingAndTheNextGameAddsItOnce) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  const std::string pending = PendingResultsPath(path);
  EXPECT_EQ(fs::path(pending).parent_path(), fs::path(path).parent_path());
  fs::create_directories(fs::path(path).parent_path());
  const GameResult results[] = {SampleResult(1), SampleResult(2), SampleResult(3), SampleResult(4)};
  {
    const testing::LockHolder holder(path);
    // Returns at all: the test's own time limit is the guard against a game that waits on.
    const KeptResult kept = KeepResult(path, &results[0]);
    EXPECT_EQ(kept.where, KeptResult::Where::kPending) << kept.error;
    EXPECT_NE(kept.error.find("locked"), std::string::npos) << kept.error;
    const KeptResult second = KeepResult(path, &results[1], 0);
    EXPECT_EQ(second.where, KeptResult::Where::kPending) << second.error;
  }
  EXPECT_EQ(ReadFileText(path), "");
  EXPECT_EQ(ReadFileText(pending), ResultLine(SampleResult(1)) + ResultLine(SampleResult(2)));

  const KeptResult next = KeepResult(path, &results[2]);
  EXPECT_EQ(next.where, KeptResult::Where::kLog) << next.error;
  EXPECT_EQ(next.pending_added, 2u);
  EXPECT_FALSE(fs::exists(pending));
  const KeptResult after = KeepResult(path, &results[3]);
  EXPECT_EQ(after.pending_added, 0u);
  std::vector<std::string> warnings;
  EXPECT_EQ(Profits(ParseResults(ReadFileText(path), warnings)), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A start adds what is pending; a run stopped after adding the pending lines but before
// removing their file left lines the log already has, which are not added twice.
TEST(ResultsLogFile, PendingResultsAreAddedAtTheNextStartEachOnceEvenAfterAnAddCutShort) {
  struct Case {
    const char* name;
    std::vector<double> in_log, pending, expected;
  };
  const Case cases[] = {
      {"nothing pending", {5}, {}, {5}},
      {"none added yet", {5}, {1, 2}, {5, 1, 2}},
      {"all added before the stop", {5, 1, 2}, {1, 2}, {5, 1, 2}},
      {"the first added before the stop", {5, 1}, {1, 2}, {5, 1, 2}},
      {"two equal games, one added before the stop", {5, 1}, {1, 1}, {5, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir("kotir-results");
    const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
    const std::string pending = PendingResultsPath(path);
    fs::create_directories(fs::path(path).parent_path());
    std::string log_text, pending_text;
    for (double profit : c.in_log) log_text += ResultLine(SampleResult(profit));
    for (double profit : c.pending) pending_text += ResultLine(SampleResult(profit));
    WriteFileText(path, log_text);
    if (!c.pending.empty()) WriteFileText(pending, pending_text);
    for (int start = 0; start < 2; ++start) {
      const KeptResult kept = KeepResult(path, nullptr);
      EXPECT_EQ(kept.where, KeptResult::Where::kLog) << kept.error;
      EXPECT_FALSE(fs::exists(pending));
      std::vector<std::string> warnings;
      EXPECT_EQ(Profits(ParseResults(ReadFileText(path), warnings)), c.expected);
    }
  }
}

// A recorded game is kept once, by its id: a game played on after its result was kept, or a
// pending result a stopped run had added already, is not kept again; games without an id are
// kept as before, equal ones too.
TEST(ResultsLogFile, ARecordedGameIsKeptOnceByItsId) {
  const auto game = [](double profit, const char* id) {
    GameResult result = SampleResult(profit);
    result.game = id;
    return result;
  };
  struct Case {
    const char* name;
    std::vector<GameResult> in_log, pending;
    GameResult result;
    bool already_kept;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"a new game", {game(5, "0000000a")}, {}, game(1, "0000000b"), false, {5, 1}},
      {"kept before it was cut off", {game(1, "0000000b")}, {}, game(1, "0000000b"), true, {1}},
      {"kept pending before", {}, {game(1, "0000000b")}, game(1, "0000000b"), true, {1}},
      {"pending and in the log",
       {game(2, "0000000c")},
       {game(2, "0000000c")},
       game(1, "0000000b"),
       false,
       {2, 1}},
      {"equal games without an id", {game(1, "")}, {}, game(1, ""), false, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir("kotir-results");
    const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
    fs::create_directories(fs::path(path).parent_path());
    std::string log_text, pending_text;
    for (const GameResult& r : c.in_log) log_text += ResultLine(r);
    for (const GameResult& r : c.pending) pending_text += ResultLine(r);
    WriteFileText(path, log_text);
    if (!c.pending.empty()) WriteFileText(PendingResultsPath(path), pending_text);
    const KeptResult kept = KeepResult(path, &c.result);
    EXPECT_EQ(kept.where, KeptResult::Where::kLog) << kept.error;
    EXPECT_EQ(kept.already_kept, c.already_kept);
    std::vector<std::string> warnings;
    EXPECT_EQ(Profits(ParseResults(ReadFileText(path), warnings)), c.expected);
  }
}

#ifdef KOTIR_WINDOW
TEST(ResultsLogFile, TheWindowProgramPrintsALogOfAnySize) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  fs::create_directories(fs::path(path).parent_path());
  size_t lines = 0;
  WriteFileText(path, LargeLog(size_t{17} << 20, lines) + "damaged\n");
  ASSERT_EQ(setenv("XDG_DATA_HOME", dir.path().c_str(), 1), 0);
  const testing::ChildRun run = testing::RunChild({KOTIR_WINDOW, "--results"}, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // A line of titles, then a line a game.
  EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), lines + 1);
  EXPECT_EQ(run.err, "kotir: " + path + ": line " + std::to_string(lines + 1) +
                         " is damaged; it is skipped\n");
}
#endif

}  // namespace
}  // namespace kotir
