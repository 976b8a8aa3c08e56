// The start-up through the harness: the failure table of graphics start driven by
// --graphics, with the console lines, the path prompt's input and the exit codes; and the
// quotes that a given time of day seeds, read back from the state log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "support/replay_run.h"

namespace kotir::testing {
namespace {

const std::string kPrompt = "Enter full path to BGI driver or type <Ctrl-Break> to quit:\n";

struct StartCase {
  const char* name;
  std::string graphics, input;
  int exit_code;
  int keys_read;  // when the program ended
  std::string out;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Every case runs the same keys: one for the title, F10 on day 1, one for the results.
const StartCase kStartCases[] = {
    {"FirstAttempt", "ok", "", 0, 4, ""},
    // Without a display the title's mode is refused as well; no key is read.
    {"NoDisplay", "absent", "", 1, 0,
     "pcxSetMode error: -5\n"
     "Graphics error: Graphics hardware not detected\n"},
    {"NotEnoughMemory", "error:-5", "", 1, 1, "Graphics error: Not enough memory to load driver\n"},
    {"InvalidDriver", "error:-4", "", 1, 1,
     "Graphics error: Invalid device driver file (EGAVGA.BGI)\n"},
    {"IoError", "error:-12", "", 1, 1, "Graphics error: Graphics I/O error\n"},
    {"UnknownCode", "error:-99", "", 1, 1, "Graphics error: Graphics error (-99)\n"},
    // Standard input answers the driver prompt, one line for each attempt.
    {"DriverTypedAtThePrompt", "missing-driver:1", "C:\\DRIVERS\n", 0, 4,
     "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt + "\n"},
    {"DriverFoundAtTheSecondPath", "missing-driver:2", "A:\nB:\\\nnot read\n", 0, 4,
     "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt + "\n" +
         "Graphics error: Device driver file not found (A:\\EGAVGA.BGI)\n" + kPrompt + "\n"},
    // The end of the console input stands for Ctrl-Break at the prompt.
    {"EndOfInputAtThePrompt", "missing-driver:1", "", 255, 1,
     "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt},
};

class GraphicsStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(GraphicsStartTest, EndsAsTheCommandLineSays) {
  const StartCase& c = GetParam();
  const ReplayRun run =
      RunReplay({"--time", "10:20:30.40", "--keys", "x F10 x", "--graphics", c.graphics}, c.input);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(run.out, c.out);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.last()["exit"].number, c.exit_code);
  EXPECT_EQ(run.last()["keys"].number, c.keys_read);
}

INSTANTIATE_TEST_SUITE_P(Harness, GraphicsStartTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.name);
                         });

// The numbers of the array `name` in the first log line of day `day`; none without that day.
std::vector<double> OnDay(const std::vector<Json>& log, int day, const char* name) {
  std::vector<double> values;
  for (const Json& line : log) {
    if (line["Day"].number != day) continue;
    for (const Json& item : line[name].items) values.push_back(item.number);
    break;
  }
  return values;
}

struct Generator {
  uint32_t seed;
  double Shock() {
    double s = 0;
    for (int k = 0; k < 12; ++k) {
      seed = seed * 134775813u + 1u;
      s += seed / 4294967296.0;
    }
    return std::clamp(s - 6, -1.0, 1.0);
  }
};

TEST(StartupReplay, QuotesFollowTheGeneratorSeededFromTheTime) {
  const double base[4] = {39, 79, 100, 30};
  // 09:41:17.63: second 17, hundredths 63, hour 9, minute 41.
  Generator generator{(17u << 24) + (63u << 16) + (9u << 8) + 41u};
  std::vector<std::vector<double>> shocks(3), bids(3);
  for (int day = 0; day <= 2; ++day) {
    for (int i = 0; i < 4; ++i) {
      shocks[day].push_back(generator.Shock());
      bids[day].push_back(std::round((shocks[day][i] * 0.5 + 1) * base[i]));
    }
  }
  ASSERT_NE(bids[0], bids[1]);
  ASSERT_NE(bids[1], bids[2]);

  const ReplayRun run = RunReplay({"--time", "09:41:17.63", "--keys", "x F2 F10 x"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // The day-0 quote drawn with the screen has taken the first 48 draws.
  for (int day = 1; day <= 2; ++day) {
    EXPECT_EQ(OnDay(run.log, day, "Shock"), shocks[day]) << "day " << day;
    EXPECT_EQ(OnDay(run.log, day, "BidPrice"), bids[day]) << "day " << day;
    EXPECT_EQ(OnDay(run.log, day, "PrevBid"), bids[day]) << "day " << day;
    std::vector<double> asks;
    for (double bid : bids[day]) asks.push_back(std::floor((11 * bid + 5) / 10));
    EXPECT_EQ(OnDay(run.log, day, "AskPrice"), asks) << "day " << day;
  }
}

}  // namespace
}  // namespace kotir::testing
