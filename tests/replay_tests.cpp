// kotir-replay: its command line, and whole runs of the game through the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "base/system/daily_market.h"
#include "kotir_version.h"
#include "programs/kotir-replay/replay_options.h"
#include "record/recording.h"
#include "support/replay_run.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

using testing::Picture;
using testing::ReadFileText;
using testing::ReplayRun;
using testing::RunReplay;
using testing::TempDir;

// Tests kotir-replay at two levels: its option parsers called in process, then the built program
// run through RunReplay and judged by its exit code, output streams, log lines and written files.
// Across the runs, 0 means the game ended, 2 a refused command line, 3 a script that ran out and
// 255 a Ctrl-Break. The later tests record a game into a temporary directory, feed the recording
// back with --script and expect the same log lines. Comparing runs this way works only because the
// time of day fixes the market.
bool Parse(const std::vector<std::string>& args, ReplayOptions& options, std::string& error) {
  return ParseReplayOptions(args, options, error);
}

TEST(ReplayCommandLine, EveryOptionIsTaken) {
  ReplayOptions options;
  std::string error;
  // Both spellings are mixed here, a value as the next argument and a value after an equals sign.
  ASSERT_TRUE(Parse(
      {"--time", "23:59:07.99", "--keys", "Enter shot:a F10", "--shots=out", "--wav", "a.wav",
       "--log=l.jsonl", "--graphics", "missing-driver:2", "--lang", "en", "--record", "g.rec"},
      options, error))
      << error;
  ASSERT_TRUE(options.time_of_day.has_value());
  EXPECT_EQ(options.time_of_day->hour, 23);
  EXPECT_EQ(options.time_of_day->minute, 59);
  EXPECT_EQ(options.time_of_day->second, 7);
  EXPECT_EQ(options.time_of_day->hundredths, 99);
  ASSERT_EQ(options.script.size(), 3u);
  // Enter, shot:a and F10 make three steps, so the shot is at index 1.
  EXPECT_EQ(options.script[1].shot_name, "a");
  EXPECT_EQ(options.shots_dir, "out");
  EXPECT_EQ(options.wav_path, "a.wav");
  EXPECT_EQ(options.log_path, "l.jsonl");
  EXPECT_EQ(options.record_path, "g.rec");
  EXPECT_EQ(options.graphics.kind, GraphicsScenario::Kind::MissingDriver);
  EXPECT_EQ(options.graphics.value, 2);
  EXPECT_EQ(options.language, Language::kEnglish);

  // The same options object is passed again, so the parser must clear what the call before set:
  // the time of day has to be gone.
  ASSERT_TRUE(Parse({"--daily", "2024-02-29", "--keys", "F10"}, options, error)) << error;
  EXPECT_EQ(options.daily, (CivilDate{2024, 2, 29}));
  EXPECT_FALSE(options.time_of_day.has_value());

  // With no arguments each option checked goes back to its default, although the object still held
  // a date and a script.
  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_FALSE(options.language.has_value());
  EXPECT_FALSE(options.daily.has_value());
  EXPECT_FALSE(options.time_of_day.has_value());
  EXPECT_TRUE(options.script.empty());
  EXPECT_EQ(options.graphics.kind, GraphicsScenario::Kind::Ok);
  EXPECT_TRUE(options.shots_dir.empty() && options.wav_path.empty() && options.log_path.empty());
}

TEST(ReplayCommandLine, GraphicsScenarios) {
  using Kind = GraphicsScenario::Kind;
  // The value after the colon depends on the scenario: missing-driver takes a number from 0 up,
  // error a negative one down to -32768, the lowest 16-bit signed value. Scenarios without a value
  // report 0.
  const std::vector<std::tuple<const char*, Kind, int>> good = {
      {"ok", Kind::Ok, 0},
      {"absent", Kind::Absent, 0},
      {"missing-driver:0", Kind::MissingDriver, 0},
      {"missing-driver:3", Kind::MissingDriver, 3},
      {"error:-4", Kind::Error, -4},
      {"error:-32768", Kind::Error, -32768},
  };
  for (const auto& [text, kind, value] : good) {
    GraphicsScenario scenario;
    ASSERT_TRUE(ParseGraphicsScenario(text, scenario)) << text;
    EXPECT_EQ(scenario.kind, kind) << text;
    EXPECT_EQ(scenario.value, value) << text;
  }
  // The whole text must match: a plus sign, a trailing letter, a missing number or a value after
  // absent is refused. Zero is refused for error even when written -0, and -32769 is one below the
  // range.
  for (const char* text :
       {"", "OK", "absent:1", "missing-driver", "missing-driver:", "missing-driver:-1",
        "missing-driver:x", "missing-driver:+1", "error:", "error:0", "error:-0", "error:4",
        "error:-32769", "error:-4x", "error"}) {
    GraphicsScenario scenario;
    EXPECT_FALSE(ParseGraphicsScenario(text, scenario)) << text;
  }
}

TEST(ReplayCommandLine, TimesOfDay) {
  TimeOfDay time;
  ASSERT_TRUE(ParseTimeOfDay("00:00:00.00", time));
  EXPECT_EQ(time.hour + time.minute + time.second + time.hundredths, 0);
  // The form is fixed at two digits a field. The rows with a sign have the same 11 characters as a
  // good time, so a check of length and separators alone would let them through.
  for (const char* text :
       {"", "24:00:00.00", "12:60:00.00", "12:00:60.00", "12:00:00", "1:00:00.00", "12:00:00.000",
        "12-00-00.00", "12:00:00,00", "-1:00:00.00", "+1:00:00.00", "ab:cd:ef.gh"}) {
    EXPECT_FALSE(ParseTimeOfDay(text, time)) << text;
  }
}

TEST(ReplayCommandLine, BadCommandLinesAreRefusedWithAReason) {
  // Each row pairs a command line with a piece its error must contain, mostly the option or value
  // at fault. A shot in the script needs --shots to say where it goes. 2100 divides by 100 but not
  // by 400, so it has no 29 February, while 2024 above has one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--time"}, "--time"},
      {{"--time", "12:00"}, "12:00"},
      {{"--keys", "Enter poll:x"}, "poll:x"},
      {{"--keys", "shot:a"}, "--shots"},
      {{"--graphics", "maybe"}, "maybe"},
      {{"--wav", ""}, "--wav"},
      {{"--log="}, "--log"},
      {{"--frobnicate", "1"}, "--frobnicate"},
      {{"extra"}, "extra"},
      {{"--keys", "a", "--keys", "b"}, "twice"},
      {{"--lang", "fr"}, "--lang wants ru or en, not 'fr'"},
      {{"--daily"}, "--daily needs a value"},
      {{"--daily", "2100-02-29"},
       "--daily wants a date YYYY-MM-DD of the calendar, not "
       "'2100-02-29'"},
      {{"--daily", "03.01.2027"}, "not '03.01.2027'"},
      {{"--daily", "2027-01-03", "--time", "10:00:00.00"},
       "--daily plays its date's market: it takes no --time"},
  };
  for (const auto& [args, reason] : bad) {
    // Each row gets fresh options, so no earlier row can cause its refusal.
    ReplayOptions options;
    std::string error;
    EXPECT_FALSE(Parse(args, options, error)) << args[0];
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// A fixed time of day, so that every run draws the same prices.
const std::string kTime = "10:20:30.40";

TEST(ReplayBinary, HelpAndVersionAnswerOnStandardOutputAndRunNothing) {
  const ReplayRun version = RunReplay({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("kotir-replay ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");
  // The output was compared with kVersion itself, which would pass for any value; this line pins
  // the major version.
  EXPECT_TRUE(std::string(kVersion).starts_with("1.")) << kVersion;
  EXPECT_TRUE(version.log_lines.empty()) << "no log is written";

  const ReplayRun help = RunReplay({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, kReplayUsage);
  EXPECT_EQ(help.err, "");

  const ReplayRun bad = RunReplay({"--verison"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.out, "");
  // Only the start of the error is compared, so more text may follow the first line.
  EXPECT_TRUE(bad.err.starts_with("kotir-replay: unknown option '--verison'\n")) << bad.err;
}

TEST(ReplayBinary, ARefusedValueReachesTheTerminalEscapedAndCut) {
  // U+009B is a control character that terminals may take as ESC [, and U+202E reverses the
  // direction of the text after it. Both are valid UTF-8, so they are shown by code point, while
  // ESC is shown as a byte.
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"--lang", "A\x1b[2J"}, "not 'A\\x1b[2J'"},
      {{"--x\x1b[2J"}, "unknown option '--x\\x1b[2J'"},
      {{"--time", "\u009b2J"}, "not '\\u009b2J'"},
      {{"--graphics", "\u202eok"}, "not '\\u202eok'"},
      {{"--lang", std::string(100000, 'a')}, "not '" + std::string(64, 'a') + "…'"},
  };
  for (const auto& c : cases) {
    const ReplayRun run = RunReplay(c.args);
    EXPECT_EQ(run.exit_code, 2) << c.shown;
    // Without a newline find gives npos, and substr then keeps the whole text.
    const std::string first_line = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first_line.find(c.shown), std::string::npos) << run.err;
    EXPECT_LT(first_line.size(), 200u) << c.shown;
    // The search covers all of standard error, not just the first line, so a raw ESC further down
    // would fail too.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << c.shown;
  }
}

TEST(ReplayBinary, F10OnDayOneEndsTheGameWithItsResults) {
  const ReplayRun run = RunReplay({"--time", kTime, "--keys", "Enter F10 Enter"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string>& lines = run.log_lines;
  // The title's key, F10 as two bytes, the results' key, and the end.
  ASSERT_EQ(lines.size(), 5u);
  // The number is the count of key bytes taken so far: Enter makes 1, F10 makes 2 and 3, and the
  // last Enter makes the 4 of the closing line. Writing i + 1 on the left avoids subtracting from
  // an unsigned size.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with("{\"keys\":" + std::to_string(i) + ",\"InitialSum\":"))
        << lines[i].substr(0, 80);
    EXPECT_EQ(lines[i].find("\"exit\""), std::string::npos);
  }
  EXPECT_TRUE(lines.back().starts_with("{\"keys\":4,\"exit\":0,")) << lines.back().substr(0, 80);
  EXPECT_NE(lines.back().find(",\"DaysPlayed\":1,"), std::string::npos);
  // The comma after the number matters: without it a balance of 50000 would match as well.
  EXPECT_NE(lines.back().find(",\"Balance\":5000,"), std::string::npos);
  EXPECT_EQ(lines.back().back(), '}');
}

TEST(ReplayBinary, AScriptThatRunsOutStopsWithThreeAndAFinalShot) {
  const ReplayRun run = RunReplay({"--time", kTime, "--keys", "Enter"});
  EXPECT_EQ(run.exit_code, 3) << run.err;
  // The trading screen stands, its background of colour 0 shown green.
  const Picture end = run.shot("end");
  const auto green = std::count(end.pixels.begin(), end.pixels.end(), 2);
  // A tenth of the screen is 30720 pixels, enough to tell a green background from scattered green
  // details without fixing the exact picture.
  EXPECT_GT(green, 640 * 480 / 10);
  ASSERT_FALSE(run.log_lines.empty());
  EXPECT_TRUE(
      run.log_lines.back().starts_with("{\"keys\":1,\"exit\":3,\"InitialSum\":5000,\"Day\":1,"))
      << run.log_lines.back().substr(0, 80);
}

TEST(ReplayBinary, CtrlBreakOnDayOneEndsWith255) {
  const ReplayRun run = RunReplay({"--time", kTime, "--keys", "Enter 5 Ctrl-Break Enter"});
  EXPECT_EQ(run.exit_code, 255) << run.err;
  ASSERT_FALSE(run.log.empty());
  // Enter and 5 are the two keys counted. The break adds none, and the Enter after it is never
  // taken. The day that was broken off is not counted as played, unlike the day ended with F10
  // above.
  EXPECT_EQ(run.last()["keys"].number, 2);
  EXPECT_EQ(run.last()["exit"].number, 255);
  EXPECT_EQ(run.last()["DaysPlayed"].number, 0);
}

TEST(ReplayBinary, TheRecordingLastsAsLongAsTheRunsDelays) {
  const TempDir out("kotir-wav");
  const std::string wav_path = (out.path() / "game.wav").string();
  const ReplayRun run =
      RunReplay({"--time", kTime, "--keys", "Enter 5 Enter F10 Enter", "--wav", wav_path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string wav = ReadFileText(wav_path);
  // The title's falling tone, two clicks, the results' rising tone.
  constexpr size_t kFrames = size_t{200 + 9 + 9 + 200} * 48;
  // The sounds give (200 + 9 + 9 + 200) * 48 = 20064 frames. At two bytes a frame after a 44-byte
  // header, the file must be exactly 40172 bytes, so a delay lost or added shows in the size.
  ASSERT_EQ(wav.size(), 44 + 2 * kFrames);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

// A scripted game recorded replays to the same states, and its recording is the window's.
TEST(ReplayBinary, AScriptedGameRecordedReplaysToTheSameStates) {
  const TempDir out("kotir-record");
  const std::string rec = (out.path() / "game.rec").string();
  const ReplayRun played =
      RunReplay({"--time", kTime, "--keys", "Enter poll:30000 F2 F2 F10 Enter", "--record", rec});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  const std::string text = ReadFileText(rec);
  EXPECT_TRUE(text.starts_with("kotir-recording 1 " + std::string(kVersion) + " ~")) << text;
  // The polls up to the ticker's step on a line of their own, as the step is shown.
  EXPECT_NE(text.find("\npoll:19999 ~"), std::string::npos) << text;
  // The script's 30000 polls come back in two parts, 19999 + 10001, and none may be lost or the
  // replay would drift. The leading newline in each search ties the match to the start of a line.
  EXPECT_NE(text.find("\npoll:10001 F2 ~"), std::string::npos) << text;
  EXPECT_NE(text.find("\nend 5 ~"), std::string::npos) << text;
  // No --time is given, because the recording brings its own.
  const ReplayRun replayed = RunReplay({"--script", rec});
  ASSERT_EQ(replayed.exit_code, 0) << replayed.err;
  // Every log line is compared, so a state that differs in the middle fails even if both games end
  // alike.
  EXPECT_EQ(replayed.log_lines, played.log_lines);
  // Never over a file that is there.
  const ReplayRun again =
      RunReplay({"--time", kTime, "--keys", "Enter F10 Enter", "--record", rec});
  EXPECT_EQ(again.exit_code, 2);
  // The refusal must come before the file is opened for writing, since a truncated recording would
  // already be lost.
  EXPECT_EQ(ReadFileText(rec), text);
}

// The date's market is the time of day its rule makes, whatever the date; the recording says
// the date, replays it, and takes no other.
TEST(ReplayBinary, ADailyGameIsItsDatesMarketAndItsRecordingKeepsTheDate) {
  const TempDir out("kotir-daily");
  const std::string keys = "Enter poll:30000 F2 F2 F10 Enter";
  std::vector<std::string> logs;
  // A leap day, then two neighbouring days on either side of a new year.
  for (const char* date : {"2024-02-29", "2026-12-31", "2027-01-01"}) {
    CivilDate civil;
    ASSERT_TRUE(ParseIsoDate(date, civil));
    const std::string rec = (out.path() / (std::string(date) + ".rec")).string();
    const ReplayRun daily = RunReplay({"--daily", date, "--keys", keys, "--record", rec});
    ASSERT_EQ(daily.exit_code, 0) << daily.err;
    // The same keys are played with the time that DailyMarket gives for the date, so --daily may
    // differ from --time only in how the time is chosen.
    const ReplayRun timed =
        RunReplay({"--time", FormatTimeOfDay(DailyMarket(civil)), "--keys", keys});
    EXPECT_EQ(daily.log_lines, timed.log_lines) << date;
    const std::string text = ReadFileText(rec);
    EXPECT_NE(text.find("\n--daily " + std::string(date) + " ~"), std::string::npos) << text;
    const ReplayRun replayed = RunReplay({"--script", rec});
    EXPECT_EQ(replayed.exit_code, 0) << replayed.err;
    EXPECT_EQ(replayed.log_lines, daily.log_lines) << date;
    // The recording already fixes the market, so a second date is refused instead of overriding it
    // or being ignored.
    const ReplayRun other = RunReplay({"--script", rec, "--daily", "2025-06-15"});
    EXPECT_EQ(other.exit_code, 2) << date;
    EXPECT_NE(other.err.find("a recording gives its own time"), std::string::npos) << other.err;
    logs.push_back(daily.log_lines.empty() ? "" : daily.log_lines[2]);
  }
  // The days after the title's key hold the prices, each date's its own.
  EXPECT_NE(logs[0], logs[1]);
  EXPECT_NE(logs[1], logs[2]);
}

TEST(ReplayBinary, ABadCommandLineRunsNothing) {
  // The log row is well formed and fails only because its directory does not exist, so opening the
  // log must also come before the game. Every row has at least two arguments, which the args[1] in
  // the messages relies on.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--keys", "Enter poll:x"},
        std::vector<std::string>{"--time", "25:00:00.00", "--keys", "Enter F10 Enter"},
        std::vector<std::string>{"--log", "/nonexistent-dir/log.jsonl"},
        std::vector<std::string>{"--daily", "2027-02-29", "--keys", "Enter F10 Enter"}}) {
    const ReplayRun run = RunReplay(args);
    EXPECT_EQ(run.exit_code, 2) << args[1];
    EXPECT_TRUE(run.err.starts_with("kotir-replay: ")) << run.err;
    EXPECT_EQ(run.out, "") << args[1];
  }
}

}  // namespace
}  // namespace kotir
