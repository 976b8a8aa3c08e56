// The results log: where it lives, lines that read back as written whatever the file name,
// damaged lines skipped with a warning, safe appends, and the table best profit first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "record/line_check.h"
#include "results/results_log.h"
#include "support/file_size_limit.h"
#include "support/sample_result.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::SampleResult;
using testing::TempDir;

void ExpectSame(const GameResult& a, const GameResult& b) {
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.market.hour, b.market.hour);
  EXPECT_EQ(a.market.hundredths, b.market.hundredths);
  EXPECT_EQ(a.days_played, b.days_played);
  EXPECT_DOUBLE_EQ(a.balance, b.balance);
  EXPECT_DOUBLE_EQ(a.profit, b.profit);
  EXPECT_EQ(a.recording, b.recording);
  EXPECT_EQ(a.game, b.game);
}

TEST(ResultsLog, LivesInTheXdgDataFolderOrUnderHome) {
  EXPECT_EQ(ResultsLogPath("/data", "/home/p"), "/data/kotir/results");
  // A data folder that is relative or empty counts as not set, and the home folder takes its
  // place. When that is unusable too, the path is empty.
  EXPECT_EQ(ResultsLogPath("relative", "/home/p"), "/home/p/.local/share/kotir/results");
  EXPECT_EQ(ResultsLogPath("", "/home/p"), "/home/p/.local/share/kotir/results");
  EXPECT_EQ(ResultsLogPath(nullptr, nullptr), "");
  EXPECT_EQ(ResultsLogPath(nullptr, "relative"), "");
}

TEST(ResultsLog, LinesReadBackAsWrittenWhateverTheRecordingIsCalled) {
  std::vector<GameResult> written = {SampleResult(0), SampleResult(-1234.5),
                                     SampleResult(99.25, "/tmp/my game.rec"),
                                     SampleResult(7, "a\tb\nc\\d\x1b[31m")};
  written[1].balance = -6234.5;
  written[2].game = "0123abcd";
  std::string text;
  for (const GameResult& r : written) text += ResultLine(r);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  std::vector<std::string> warnings;
  const std::vector<GameResult> read = ParseResults(text, warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) ExpectSame(read[i], written[i]);
}

// A daily game's line ends with its date, after its game's id or an empty one; a line of the
// logs of before, without either, still reads.
TEST(ResultsLog, ADailyGamesDateReadsBackAndTheLinesOfBeforeStillRead) {
  std::vector<GameResult> written = {SampleResult(12), SampleResult(-40), SampleResult(3, "d.rec"),
                                     SampleResult(8)};
  written[0].daily = CivilDate{2024, 2, 29};
  written[1].daily = CivilDate{2027, 1, 3};
  written[1].game = "89abcdef";
  written[3].game = "01234567";
  std::string text;
  for (const GameResult& r : written) text += ResultLine(r);
  // Written by the program of before, its check and all.
  const std::string before = "2026-11-02 08:15\t09:00:00.00\t3\t5100.00\t100.00\told.rec";
  text += before + CheckSuffix(Crc32(before)) + "\n";
  std::vector<std::string> warnings;
  const std::vector<GameResult> read = ParseResults(text, warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  ASSERT_EQ(read.size(), written.size() + 1);
  for (size_t i = 0; i < written.size(); ++i) {
    ExpectSame(read[i], written[i]);
    EXPECT_EQ(read[i].daily, written[i].daily) << i;
  }
  EXPECT_EQ(read.back().recording, "old.rec");
  EXPECT_FALSE(read.back().daily);
  // Each with its check right, as a line written by something else would have it.
  for (const char* date : {"", "2027-02-29", "2027-1-3", "03.01.2027", "2027-01-03\t"}) {
    const std::string good = ResultLine(SampleResult(5));
    const std::string line = good.substr(0, good.find(" ~")) + "\t\t" + date;
    EXPECT_TRUE(ParseResults(line + CheckSuffix(Crc32(line)) + "\n", warnings).empty()) << date;
  }
}

TEST(ResultsLog, DamagedLinesAreSkippedEachWithAWarning) {
  const std::string good = ResultLine(SampleResult(10));
  std::string flipped = ResultLine(SampleResult(20));
  // The changed digit leaves a well-formed amount, so the line's check is what gives it away.
  flipped[flipped.find("20.00")] = '9';
  std::string bad_field = "2026-12-24 12:34\t25:00:00.00\t1\t1.00\t1.00\t";  // no such hour
  bad_field += ResultLine(SampleResult(0)).substr(ResultLine(SampleResult(0)).find(" ~"));
  const std::string text =
      good + flipped + "garbage\n" + bad_field + good + ResultLine(SampleResult(30)).substr(0, 20);
  std::vector<std::string> warnings;
  const std::vector<GameResult> read = ParseResults(text, warnings);
  EXPECT_EQ(read.size(), 2U);
  ASSERT_EQ(warnings.size(), 4U);
  EXPECT_EQ(warnings[0], "line 2 is damaged; it is skipped");
  EXPECT_EQ(warnings[1], "line 3 is damaged; it is skipped");
  EXPECT_EQ(warnings[2], "line 4 is damaged; it is skipped");
  EXPECT_EQ(warnings[3], "line 6 was cut short; it is skipped");
}

TEST(ResultsLog, ALineWhoseDateIsNoDateIsSkipped) {
  // Each with its check right, as a line written by something else would have it.
  for (const char* date : {"2026-12-24T12:34", "2026/12/24 12:34", "yyyy-mm-dd hh:mm",
                           "2026-12-24 12:3x", "2026-12-2412:34 ", " 2026-12-24 1:34"}) {
    GameResult result = SampleResult(5);
    result.date = date;
    std::vector<std::string> warnings;
    EXPECT_TRUE(ParseResults(ResultLine(result), warnings).empty()) << date;
    EXPECT_EQ(warnings, std::vector<std::string>{"line 1 is damaged; it is skipped"}) << date;
  }
}

TEST(ResultsLog, AGameIdIsEightHexDigitsOrNone) {
  // Each with its check right, as a line written by something else would have it.
  for (const char* game : {"", "0123ABCD", "01 3abcd", "\t"}) {
    GameResult result = SampleResult(5);
    const std::string good = ResultLine(result);
    const std::string text = good.substr(0, good.find(" ~")) + "\t" + game;
    std::vector<std::string> warnings;
    EXPECT_TRUE(ParseResults(text + CheckSuffix(Crc32(text)) + "\n", warnings).empty()) << game;
  }
}

TEST(ResultsLog, AppendsMakeTheFoldersAndNeverWriteThroughALink) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  std::string error;
  ASSERT_TRUE(AppendResult(path, SampleResult(1), error)) << error;
  ASSERT_TRUE(AppendResult(path, SampleResult(2, "g.rec"), error)) << error;
  EXPECT_EQ(ReadFileText(path), ResultLine(SampleResult(1)) + ResultLine(SampleResult(2, "g.rec")));

  const fs::path target = dir.path() / "elsewhere";
  std::ofstream(target) << "keep\n";
  const fs::path link = dir.path() / "kotir" / "linked";
  fs::create_symlink(target, link);
  EXPECT_FALSE(AppendResult(link.string(), SampleResult(3), error));
  EXPECT_NE(error.find("cannot open the results log"), std::string::npos) << error;
  EXPECT_EQ(ReadFileText(target), "keep\n");

  // The data folder is the program's own, as the settings' and the screenshots' are.
  const fs::path data = dir.path() / "linked-data";
  fs::create_directories(data);
  fs::create_directories(dir.path() / "elsewhere-folder");
  fs::create_directory_symlink(dir.path() / "elsewhere-folder", data / "kotir");
  EXPECT_FALSE(AppendResult(ResultsLogPath(data.c_str(), nullptr), SampleResult(4), error));
  EXPECT_EQ(error, "cannot open " + (data / "kotir").string() + ": it is a symbolic link");
  // The keeper a game's end calls refuses it the same.
  const GameResult fifth = SampleResult(5);
  const KeptResult kept = KeepResult(ResultsLogPath(data.c_str(), nullptr), &fifth);
  EXPECT_EQ(kept.error, error);
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere-folder"));
}

TEST(ResultsLog, AGameThatCannotBeKeptSaysWhy) {
  const TempDir dir("kotir-results");
  const std::string path = ResultsLogPath(dir.path().c_str(), nullptr);
  // Room for part of a line: the rest of it fails as on a full disk.
  const std::optional<std::string> report = testing::WithFileSizeLimit(20, [&] {
    std::string error;
    return (AppendResult(path, SampleResult(1), error) ? "kept" : "not kept: ") + error;
  });
  ASSERT_TRUE(report) << "the child did not end by itself";
  EXPECT_EQ(*report, "not kept: cannot write the results log " + path + ": File too large");
}

TEST(ResultsLog, TheTableListsTheBestProfitFirstUnderItsTitles) {
  // Without a catalogue, as under every locale but a Russian one.
  EXPECT_EQ(FormatResultsTable({}), "No games played yet.\n");
  // The two games with a profit of 5 must keep the order they were given in. Negative zero has to
  // print as 0.00, without a minus sign.
  const std::string table = FormatResultsTable({SampleResult(5, "first.rec"), SampleResult(250.5),
                                                SampleResult(-0.0), SampleResult(5, "second")});
  const std::string expected =
      "Date              Market       Days  Cash/debt  Profit  Recording\n"
      "2026-12-24 12:34  10:20:30.40    17    5250.50  250.50\n"
      "2026-12-24 12:34  10:20:30.40    17    5005.00    5.00  first.rec\n"
      "2026-12-24 12:34  10:20:30.40    17    5005.00    5.00  second\n"
      "2026-12-24 12:34  10:20:30.40    17    5000.00    0.00\n";
  EXPECT_EQ(table, expected);
}

// The daily dates' column comes with the first daily game.
TEST(ResultsLog, TheTableShowsTheDailyDateOfEachDailyGame) {
  GameResult daily = SampleResult(40, "day.rec");
  daily.daily = CivilDate{2027, 1, 3};
  const std::string expected =
      "Date              Market       Day's market  Days  Cash/debt  Profit  Recording\n"
      "2026-12-24 12:34  10:20:30.40  2027-01-03      17    5040.00   40.00  day.rec\n"
      "2026-12-24 12:34  10:20:30.40                  17    5010.00   10.00\n";
  EXPECT_EQ(FormatResultsTable({SampleResult(10), daily}), expected);
}

// The log keeps a loss as the results screen's profit of 0; the table tells it from the cash or
// debt left, and names a debt and a bankruptcy (a debt past the starting 5000) as the screen does.
TEST(ResultsLog, TheTableSaysALossADebtAndABankruptcy) {
  const auto ended_with = [](double balance) {
    GameResult r = SampleResult(0);
    r.balance = balance;
    return r;
  };
  const std::string table = FormatResultsTable(
      {ended_with(-6789), ended_with(4335), SampleResult(75), ended_with(-1234)});
  const std::string expected =
      "Date              Market       Days               Cash/debt         Profit  Recording\n"
      "2026-12-24 12:34  10:20:30.40    17                 5075.00          75.00\n"
      "2026-12-24 12:34  10:20:30.40    17                 4335.00    loss 665.00\n"
      "2026-12-24 12:34  10:20:30.40    17            debt 1234.00   loss 6234.00\n"
      "2026-12-24 12:34  10:20:30.40    17  bankrupt, debt 6789.00  loss 11789.00\n";
  EXPECT_EQ(table, expected);
}

}  // namespace
}  // namespace kotir
