// The start-up through the harness: the failure table of graphics start driven by
// --graphics, with the console lines, the path prompt's input and the exit codes; and the
// quotes that a given time of day seeds, read back from the state log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Replay {
  int exit_code = -1;
  std::string out;
  std::vector<std::string> log;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the harness in the build directory, where the title picture lies, with `input` as its
// console input; `args` is shell text.
Replay RunReplay(const std::string& args, const std::string& input = "") {
  char name[] = "/tmp/kotir-replay-XXXXXX";
  const fs::path dir = mkdtemp(name);
  std::ofstream(dir / "in.txt", std::ios::binary) << input;
  const std::string command = "cd '" KOTIR_BUILD_DIR "' && '" KOTIR_REPLAY "' " + args +
                              " --log '" + (dir / "log.jsonl").string() + "' < '" +
                              (dir / "in.txt").string() + "' > '" + (dir / "out.txt").string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  Replay replay;
  if (WIFEXITED(status)) replay.exit_code = WEXITSTATUS(status);
  replay.out = ReadFile(dir / "out.txt");
  std::istringstream log(ReadFile(dir / "log.jsonl"));
  for (std::string line; std::getline(log, line);) replay.log.push_back(line);
  fs::remove_all(dir);
  return replay;
}

const std::string kPrompt = "Enter full path to BGI driver or type <Ctrl-Break> to quit:\n";

TEST(StartupReplay, GraphicsStartFailureTable) {
  struct Case {
    std::string graphics, input, keys;
    int exit_code;
    std::string out;
  };
  const std::vector<Case> cases = {
      // Without a display the title's mode is refused as well; no key is read.
      {"absent", "", "", 1,
       "pcxSetMode error: -5\n"
       "Graphics error: Graphics hardware not detected\n"},
      {"error:-5", "", "x", 1, "Graphics error: Not enough memory to load driver\n"},
      {"error:-4", "", "x", 1, "Graphics error: Invalid device driver file (EGAVGA.BGI)\n"},
      {"error:-12", "", "x", 1, "Graphics error: Graphics I/O error\n"},
      {"error:-99", "", "x", 1, "Graphics error: Graphics error (-99)\n"},
      {"missing-driver:2", "A:\nB:\\\nnot read\n", "x F10 x", 0,
       "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt + "\n" +
           "Graphics error: Device driver file not found (A:\\EGAVGA.BGI)\n" + kPrompt + "\n"},
      // The end of the console input stands for Ctrl-Break at the prompt.
      {"missing-driver:1", "", "x F10 x", 255,
       "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt},
  };
  for (const Case& c : cases) {
    const Replay r = RunReplay("--graphics " + c.graphics + " --keys '" + c.keys + "'", c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.graphics;
    EXPECT_EQ(r.out, c.out) << c.graphics;
    ASSERT_FALSE(r.log.empty()) << c.graphics;
    EXPECT_NE(r.log.back().find("\"exit\":" + std::to_string(c.exit_code)), std::string::npos)
        << c.graphics;
  }
}

TEST(StartupReplay, TheGameRunsWithGraphicsAtTheFirstAttempt) {
  const Replay r = RunReplay("--graphics ok --keys 'x F10 x'");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

// The reals of the JSON array member `name` of a log line; rows of nested arrays run on.
std::vector<double> Reals(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":[";
  const size_t start = line.find(key);
  if (start == std::string::npos) return {};
  std::vector<double> values;
  const char* p = line.c_str() + start + key.size();
  while (*p != '\0' && *p != ']') {
    char* end = nullptr;
    values.push_back(std::strtod(p, &end));
    p = end;
    if (*p == ',') ++p;
  }
  return values;
}

// The first log line of the given day.
std::string LineOfDay(const std::vector<std::string>& log, int day) {
  const std::string key = "\"Day\":" + std::to_string(day) + ",";
  for (const std::string& line : log) {
    if (line.find(key) != std::string::npos) return line;
  }
  return {};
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

  const Replay r = RunReplay("--time 09:41:17.63 --keys 'x F2 F10 x'");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The day-0 quote drawn with the screen has taken the first 48 draws.
  for (int day = 1; day <= 2; ++day) {
    const std::string line = LineOfDay(r.log, day);
    ASSERT_FALSE(line.empty()) << "day " << day;
    EXPECT_EQ(Reals(line, "Shock"), shocks[day]) << "day " << day;
    EXPECT_EQ(Reals(line, "BidPrice"), bids[day]) << "day " << day;
    EXPECT_EQ(Reals(line, "PrevBid"), bids[day]) << "day " << day;
    std::vector<double> asks;
    for (double bid : bids[day]) asks.push_back(std::floor((11 * bid + 5) / 10));
    EXPECT_EQ(Reals(line, "AskPrice"), asks) << "day " << day;
  }
}

}  // namespace
