// Console lines as both devices read them: from the harness's stream and from standard input
// without blocking. However long a line is, what is kept of it is bounded. And the clock of
// the day, which seeds every market not given its time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arranged_child.h"
#include "base/system/terminal.h"
#include "base/system/time_of_day.h"
#include "devices/headless/headless_device.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// One input and the exact lines both readers must return for it; the text in what also becomes the
// test's name, so it must be unique among the cases.
struct LineCase {
  const char* what;
  std::string input;
  Lines lines;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure names the case instead
// of printing an input of up to 100000 characters.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

// Counts pieces, not bytes: Times(200, "д") is 200 characters but 400 bytes in UTF-8.
std::string Times(size_t n, std::string_view piece) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// A line keeps its first 255 characters, the rest up to the newline is dropped, and the next line
// still reads whole. A carriage return before the newline takes none of the 255. The limit counts
// characters: 200 two-byte ones leave room for 55 more. For bytes that form no characters the
// expected cut is at 1020 bytes, which is 4 × 255.
const LineCase kLineCases[] = {
    {"nothing", "", {}},
    {"two lines", "one\ntwo\n", {"one", "two"}},
    {"empty lines", "\n\n", {"", ""}},
    {"line ends of a DOS file", "one\r\ntwo\r\n", {"one", "two"}},
    {"a last line without its newline", "one\ntwo", {"one", "two"}},
    {"255 characters and a carriage return",
     Times(255, "x") + "\r\nnext\n",
     {Times(255, "x"), "next"}},
    {"a long line", Times(100000, "x") + "\nnext\n", {Times(255, "x"), "next"}},
    {"a long last line", Times(100000, "x"), {Times(255, "x")}},
    {"two-byte characters counted as one",
     Times(200, "д") + Times(100, "x") + "\nnext\n",
     {Times(200, "д") + Times(55, "x"), "next"}},
    {"bytes that are no UTF-8", Times(5000, "\x80") + "\nnext\n", {Times(1020, "\x80"), "next"}},
};

class ConsoleLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConsoleLines, ThroughTheHeadlessDevice) {
  std::istringstream in(GetParam().input);
  HeadlessOptions options;
  // The device gets only a pointer, so the stream is declared first and outlives it.
  options.input = &in;
  HeadlessDevice device(std::move(options));
  Lines lines;
  for (std::string line; device.ReadLine(line);) lines.push_back(line);
  EXPECT_EQ(lines, GetParam().lines);
}

TEST_P(ConsoleLines, FromADescriptorWithoutBlocking) {
  const testing::TempDir dir("kotir-lines");
  const fs::path file = dir.path() / "input";
  std::ofstream(file, std::ios::binary) << GetParam().input;
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  StdinLines reader(fd);
  Lines lines;
  // A file is always ready, so every call gets on; the bound only stops a runaway loop.
  for (size_t calls = 0; calls < 10 * GetParam().input.size() + 10; ++calls) {
    std::string line;
    const StdinLines::Status status = reader.Read(0, line);
    if (status == StdinLines::Status::kEnd) break;
    // Any other status adds nothing and the loop asks again; an empty line does arrive as kLine
    // and is kept.
    if (status == StdinLines::Status::kLine) lines.push_back(line);
  }
  close(fd);
  EXPECT_EQ(lines, GetParam().lines);
}

// GoogleTest accepts only letters, digits and underscores in these names, so blanks and hyphens
// become underscores and other marks vanish: "bytes that are no UTF-8" gives
// bytes_that_are_no_UTF_8.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             if ((*c == ' ' || *c == '-') && c[1] != '\0') name += '_';
                           }
                           return name;
                         });

TEST(ConsoleLineMemory, AHugeDriverPathLineTakesNoMoreMemoryThanAShortOne) {
  const testing::TempDir temp("kotir-long-line");
  const fs::path& dir = temp.path();
  // The driver-path prompt reads one line; then graphics starts and the game ends at F10.
  auto run = [&](size_t line_bytes) {
    {
      // The inner block closes the stream, which flushes the whole line to disk before the child
      // opens the file.
      std::ofstream input(dir / "input", std::ios::binary);
      const std::string block(1 << 16, 'x');
      // Subtracting the smaller of the two sizes brings left to exactly 0; taking off a full block
      // would wrap the unsigned count on the 10-byte line.
      for (size_t left = line_bytes; left > 0; left -= std::min(left, block.size())) {
        input.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
      }
      input << "\n";
    }
    testing::ArrangedChild child;
    child.args = {KOTIR_REPLAY,       "--time", "10:20:30.40",    "--graphics",
                  "missing-driver:1", "--keys", "Enter F10 Enter"};
    child.dir = dir.string();
    child.streams[0] = {testing::ChildStream::Kind::File, (dir / "input").string()};
    return testing::RunArranged(child);
  };
  const testing::ArrangedRun short_line = run(10);
  const testing::ArrangedRun long_line = run(size_t{32} << 20);
  // Peak memory is compared only after both runs have ended normally, since a run that stopped
  // early could pass with a low figure.
  ASSERT_EQ(short_line.exit_code(), 0) << short_line.Describe();
  ASSERT_EQ(long_line.exit_code(), 0) << long_line.Describe();
  // The allowance is 4096 kB, while keeping the whole 32 MB line would add about 32768 kB.
  EXPECT_LT(long_line.max_rss_kb - short_line.max_rss_kb, 4 << 10)
      << "peak memory " << short_line.max_rss_kb << " kB after a short line, "
      << long_line.max_rss_kb << " kB after one of 32 MB";
}

// Seconds since midnight, local time, of a reading of the system's clock.
int LocalSecondOfDay(const timespec& at) {
  std::tm local{};
  localtime_r(&at.tv_sec, &local);
  // For example, 10:20:30 gives 36000 + 1200 + 30 = 37230.
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST(TimeOfDay, IsTheSystemsLocalClock) {
  // A time of day that is not the clock's gives every game the same market.
  timespec before{}, after{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &before), 0);
  const TimeOfDay now = LocalTimeOfDay();
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &after), 0);
  const int second = now.hour * 3600 + now.minute * 60 + now.second;
  bool between = false;
  // Each second from the first reading to the last is converted and compared on its own, so the
  // check also holds when midnight passes between the readings and the count falls from 86399 to
  // 0.
  for (timespec at = before; at.tv_sec <= after.tv_sec; ++at.tv_sec) {
    between = between || LocalSecondOfDay(at) == second;
  }
  EXPECT_TRUE(between) << now.hour << ":" << now.minute << ":" << now.second << " is not between "
                       << LocalSecondOfDay(before) << " s and " << LocalSecondOfDay(after)
                       << " s after midnight";
  // Hundredths can be ordered only within one second, as they start again at 0 in the next. A
  // hundredth is 10,000,000 ns, so 987,654,321 ns gives 98.
  if (before.tv_sec == after.tv_sec) {
    EXPECT_GE(now.hundredths, before.tv_nsec / 10'000'000);
    EXPECT_LE(now.hundredths, after.tv_nsec / 10'000'000);
  }
}

}  // namespace
}  // namespace kotir
