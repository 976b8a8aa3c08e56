// Screens under a fixed time of day, through the harness, compared pixel by pixel with the
// screenshots kept in tests/golden: day 1, the edit field in the middle of its work, and the
// results; in English, the title, the edit field, the refused oversell, the chart after its
// page turn and both ends of the results. Also how a difference is handed back: the actual
// picture beside the golden one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"

namespace kotir::testing {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  const char* name;
  const char* keys;
  int exit_code;
  std::vector<std::string> shots;  // each compared with tests/golden/NAME.png
  const char* language = nullptr;  // --lang; none: the original's
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const GoldenCase kGoldenCases[] = {
    {"DayOne", "Enter shot:day1", 3, {"day1"}},
    // 25 typed over the emptied field; committed and the field moved to the sell row; then
    // Tab to the dark grey field of company 2, the cursor still on 3.
    {"EditField",
     "Enter Esc 25 shot:edit_typed Enter Down shot:edit_sell_row Tab shot:edit_tab",
     3,
     {"edit_typed", "edit_sell_row", "edit_tab"}},
    // A purchase on day 1, day 2 closed with F10: the results' frame, rows and credit line.
    {"Results", "Enter Esc 12 Enter F2 F10 shot:results Enter", 0, {"results"}},
    // The ticker 35 steps on, its window on characters 9 to 35 of the help line.
    {"EnglishTitleAndEditField",
     "shot:en_title Enter poll:700000 Esc 25 shot:en_edit_typed",
     3,
     {"en_title", "en_edit_typed"},
     "en"},
    // Ten shares held of company 1 and 99 to sell: F2 is refused with the warning.
    {"EnglishOversell",
     "Enter Esc 10 Enter F2 Down Esc 99 Enter F2 shot:en_oversell",
     3,
     {"en_oversell"},
     "en"},
    // Twenty shares bought on day 1 and sold on day 2, then on to day 51, which turns the page
    // and starts it with a purchase of 30.
    {"EnglishChartPage",
     "Enter Esc 20 Enter F2 Down Esc 20 Enter F2 F2*48 Esc 30 Enter F2 shot:en_chart_page",
     3,
     {"en_chart_page"},
     "en"},
    // Twelve shares bought and the game ended the next day: a loss, said as one.
    {"EnglishResults", "Enter Esc 12 Enter F2 F10 shot:en_results Enter", 0, {"en_results"}, "en"},
    // 300 shares at 48 leave a debt of 9400 at F2: bankruptcy.
    {"EnglishBankruptcy",
     "Enter Esc 300 Enter F2 shot:en_bankruptcy Enter",
     0,
     {"en_bankruptcy"},
     "en"},
};

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, ScreensMatchTheKeptPictures) {
  const GoldenCase& c = GetParam();
  std::vector<std::string> args = {"--time", "12:00:00.00", "--keys", c.keys};
  if (c.language != nullptr) args.insert(args.end(), {"--lang", c.language});
  const ReplayRun run = RunReplay(args);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  for (const std::string& shot : c.shots) EXPECT_TRUE(MatchesGolden(run.shot_path(shot), shot));
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(MatchesGolden, KeepsTheActualPictureBesideTheGoldenOneOnlyWhileTheyDiffer) {
  const TempDir dir("kotir-golden");
  const fs::path golden = dir.path() / "screen.png", kept = dir.path() / "screen.actual.png";
  const fs::path day1 = GoldenDir() / "day1.png", typed = GoldenDir() / "edit_typed.png";
  const std::string day1_bytes = ReadFileText(day1);
  ASSERT_FALSE(day1_bytes.empty());

  // No golden picture yet: the actual one is kept, to become it.
  EXPECT_FALSE(MatchesGolden(day1, "screen", dir.path()));
  EXPECT_EQ(ReadFileText(kept), day1_bytes);

  // A different one: kept again, in place of a link that must not be written through.
  fs::copy_file(typed, golden);
  const fs::path outside = dir.path() / "outside.txt";
  std::ofstream(outside) << "untouched";
  fs::remove(kept);
  fs::create_symlink(outside, kept);
  const ::testing::AssertionResult differs = MatchesGolden(day1, "screen", dir.path());
  EXPECT_FALSE(differs);
  EXPECT_NE(std::string(differs.message()).find("pixels differ"), std::string::npos)
      << differs.message();
  EXPECT_FALSE(fs::is_symlink(kept));
  EXPECT_EQ(ReadFileText(kept), day1_bytes);
  EXPECT_EQ(ReadFileText(outside), "untouched");

  // The same picture: a match, and the stale copy goes.
  fs::copy_file(day1, golden, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(MatchesGolden(day1, "screen", dir.path()));
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace kotir::testing
