// Recordings as files: each line's check splits off whole or not at all, every key writes
// down as a token that reads back the same, a recording reads back as it was written, a cut
// one is valid up to its last whole line, and damage of every kind is refused before anything
// could be replayed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kotir_version.h"
#include "record/line_check.h"
#include "record/recording.h"
#include "script/key_script.h"
#include "script/key_token.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;

// Four different one-digit fields, written as 09:08:07.06, so two swapped fields or a lost leading
// zero would show in the text.
constexpr TimeOfDay kTime{9, 8, 7, 6};

// The bytes the program reads for a key: its character code, or 0 and its scan code.
std::vector<int> BytesRead(KeyEvent key) {
  // A nonzero character code hides the scan code: {'a', 30} gives just {97}, while {0, 84} gives
  // {0, 84}. Two keys that differ only in a scan code nobody reads therefore compare as equal.
  if (key.ascii != 0) return {key.ascii};
  return {0, key.scan};
}

// Each key goes through KeyToken and back through ParseKeyScript, and the two are compared by the
// bytes they give, not field by field, since a token may drop the scan code of a character.
TEST(KeyToken, EveryKeyADeviceCanGiveReadsBackAsTheSameBytes) {
  std::vector<KeyEvent> keys;
  // Character codes start at 1, because 0 marks a two-byte key. The scan codes below start at 0,
  // so even {0, 0} must have a token of its own.
  for (int code = 1; code <= 255; ++code) keys.push_back({static_cast<uint8_t>(code), 0});
  for (int code = 0; code <= 255; ++code) keys.push_back({0, static_cast<uint8_t>(code)});
  // A character keeps the scan code of its key, which the program never reads.
  keys.push_back({'a', 30});
  for (const KeyEvent key : keys) {
    const std::string token = KeyToken(key);
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(token, steps, error)) << token << ": " << error;
    // One key must give exactly one step. This is an ASSERT because the next lines index steps[0].
    ASSERT_EQ(steps.size(), 1U) << token;
    ASSERT_EQ(steps[0].kind, ScriptStep::Kind::Key) << token;
    EXPECT_EQ(BytesRead(steps[0].key), BytesRead(key)) << token;
  }
}

// A named key gets its name and a plain character stands for itself. What would be misread or
// cannot be shown falls back to a number: code:N for a character code, ext:N for a scan code.
TEST(KeyToken, KeysWithNamesOrCharactersReadAsThem) {
  EXPECT_EQ(KeyToken({13, 28}), "Enter");
  EXPECT_EQ(KeyToken({0, scan::F10}), "F10");
  EXPECT_EQ(KeyToken({0, AltScanCode('x')}), "Alt-x");
  EXPECT_EQ(KeyToken({'7', 8}), "7");
  EXPECT_EQ(KeyToken({0x8F, 0}), "П");  // CP866
  // In a script a star repeats the token before it, as in F2*2, so the star key is written by its
  // number, 42.
  EXPECT_EQ(KeyToken({'*', 0}), "code:42");
  EXPECT_EQ(KeyToken({1, 0}), "code:1");
  EXPECT_EQ(KeyToken({0, 84}), "ext:84");  // Shift-F1
}

// The ranges are 1 to 255 for code and 0 to 255 for ext. code:0 is refused because a zero byte
// announces a scan code, and code:1x because the number must fill the rest of the token. The error
// has to quote the token.
TEST(KeyToken, RawKeyTokensRefuseWhatNoKeyCanBe) {
  for (const char* token :
       {"code:0", "code:256", "code:", "code:1x", "ext:256", "ext:-1", "ext:"}) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(token, steps, error)) << token;
    EXPECT_NE(error.find(token), std::string::npos) << error;
  }
}

// Writes a recording of a few keys into `dir` and returns its path.
fs::path WriteSample(const TempDir& dir, bool end = true) {
  fs::path path = dir.path() / "game.rec";
  std::string error;
  auto writer = RecordingWriter::Create(path.string(), kTime, error);
  EXPECT_NE(writer, nullptr) << error;
  // ASSERT macros need a function that returns void, so a null writer is reported by the EXPECT
  // above and then left by hand before it is used.
  if (!writer) return path;
  writer->Key({' ', 57});
  // Polls are gathered until the next key: these 250 calls become the single line "poll:250 5",
  // not 250 lines.
  for (int i = 0; i < 250; ++i) writer->IdlePoll();
  writer->Key({'5', 0});
  writer->Key({13, 28});
  writer->IdlePoll();
  writer->Key({0, scan::F2});
  // A break counts as a key, so the sample holds five: Space, 5, Enter, F2 and the break.
  writer->Break();
  if (end) writer->End();
  // The calls above return nothing that is looked at here, so a failed write would show only in
  // error().
  EXPECT_EQ(writer->error(), "");
  return path;
}

// The steps WriteSample writes, in the same order: five keys and two polls, seven steps in all.
// Change the two functions together, or the tests that compare them fail.
std::vector<ScriptStep> SampleSteps() {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(ParseKeyScript("Space poll:250 5 Enter poll:1 F2 Ctrl-Break", steps, error));
  return steps;
}

// A checked line ends in a space, a tilde and exactly eight lowercase hex digits. SplitCheck only
// takes the line apart and does not judge the sum: " ~89abcdef" splits although the CRC of an
// empty body is 0.
TEST(LineCheck, SplitsOffTheLastEightHexDigitsAfterTheMarkAndRefusesALineThatLostThem) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> text;  // none: refused as having no check
    // Refused rows leave this out, and it is not looked at for them.
    uint32_t check = 0;
  };
  const std::vector<Case> cases = {
      {"a key line", "F2 ~0123abcd", "F2", 0x0123abcd},
      {"an empty body", " ~89abcdef", "", 0x89abcdef},
      {"the highest check", "x ~ffffffff", "x", 0xffffffff},
      {"a mark inside the body", "a ~b ~00000001", "a ~b", 1},
      {"an empty line", "", std::nullopt},
      {"no check", "F2", std::nullopt},
      {"one digit short", " ~0123abc", std::nullopt},
      {"one digit short after a body", "F2 ~0123abc", std::nullopt},
      {"no space before the mark", "F2~0123abcd", std::nullopt},
      {"the mark alone", "~0123abcd", std::nullopt},
      {"capital digits", "F2 ~0123ABCD", std::nullopt},
      {"a letter past f", "F2 ~0123abcg", std::nullopt},
      {"a space after the check", "F2 ~0123abcd ", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CheckedLine> split = SplitCheck(c.line);
    // Both sides must agree on whether there is a split before either is dereferenced. A refused
    // row ends at the continue below.
    ASSERT_EQ(split.has_value(), c.text.has_value()) << c.name;
    if (!split) continue;
    EXPECT_EQ(split->text, *c.text) << c.name;
    EXPECT_EQ(split->check, c.check) << c.name;
  }
}

TEST(LineCheck, IsZipsCrc32AndSplitsBackFromTheLineItEnds) {
  // 0xcbf43926 is the standard check value of CRC-32 for these nine digits. The second argument of
  // Crc32 is the sum so far, which lets a recording carry one sum from line to line.
  EXPECT_EQ(Crc32("123456789"), 0xcbf43926U);
  // Continued over two pieces as over the whole.
  EXPECT_EQ(Crc32("456789", Crc32("123")), 0xcbf43926U);
  for (const std::string text : {"", "F2", "poll:250 5"}) {
    // The empty text has the sum 0, so its suffix must be padded to eight digits, or SplitCheck
    // would not find it.
    const std::string line = text + CheckSuffix(Crc32(text));
    const std::optional<CheckedLine> split = SplitCheck(line);
    ASSERT_TRUE(split.has_value()) << line;
    EXPECT_EQ(split->text, text);
    EXPECT_EQ(split->check, Crc32(text));
  }
}

TEST(Recording, ReadsBackAsWrittenWithItsTimeAndEveryPoll) {
  const TempDir dir("kotir-rec");
  const fs::path path = WriteSample(dir);
  const std::string text = ReadFileText(path);
  // The first line's sum starts from nothing and covers the header text alone. Later lines carry
  // the sum on, so they are only searched for up to their tilde here.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            std::string("kotir-recording 1 ") + kVersion +
                CheckSuffix(Crc32(std::string("kotir-recording 1 ") + kVersion)));
  EXPECT_NE(text.find("\n--time 09:08:07.06 ~"), std::string::npos);
  EXPECT_NE(text.find("\npoll:250 5 ~"), std::string::npos);

  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
  EXPECT_TRUE(file.is_recording);
  EXPECT_TRUE(file.complete);
  // Keys are counted, not steps: the two poll steps of the sample add nothing to the five.
  EXPECT_EQ(file.keys, 5);
  ASSERT_TRUE(file.time_of_day);
  EXPECT_EQ(FormatTimeOfDay(*file.time_of_day), "09:08:07.06");
  EXPECT_EQ(file.script, SampleSteps());
}

// A Windows editor that saves the file again ends its lines in CRLF: the same recording, read
// and played on, and what is written on is in LF like the rest.
TEST(Recording, WithItsLinesEndedInCrLfIsTheSameRecordingAndIsPlayedOnInLf) {
  const TempDir dir("kotir-crlf");
  const fs::path lf_path = WriteSample(dir);
  const std::string lf = ReadFileText(lf_path);
  std::string crlf;
  // Only the line ends change; the check digits stay those of the LF file. Reading it back thus
  // shows that a CRLF is summed as a plain LF.
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const fs::path path = dir.path() / "crlf.rec";
  // Binary mode keeps the bytes as given. The unnamed stream closes at the end of this statement,
  // so the file is whole on disk before it is read.
  std::ofstream(path, std::ios::binary) << crlf;

  ScriptFile want, got;
  std::string error;
  ASSERT_TRUE(ReadScriptFile(lf_path.string(), want, error)) << error;
  ASSERT_TRUE(ReadScriptFile(path.string(), got, error)) << error;
  EXPECT_TRUE(got.is_recording);
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.keys, want.keys);
  EXPECT_EQ(got.script, want.script);

  // Cut before its end line and played on to its end, it is the LF recording byte for byte.
  const std::string cut = crlf.substr(0, crlf.rfind("\r\n", crlf.size() - 3) + 2);
  // The last CRLF starts at size - 2, so the search from size - 3 finds the one before it, and + 2
  // keeps that one. Just the end line is gone, which makes this a recording that can be played on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
  ScriptFile cut_file;
  auto on = RecordingWriter::Continue(path.string(), cut_file, error);
  ASSERT_NE(on, nullptr) << error;
  EXPECT_EQ(cut_file.keys, want.keys);
  on->End();
  // The writer is let go before the file is compared. Equality with the LF text means Continue
  // also turned the CRLF ends of the lines it kept into LF.
  on.reset();
  EXPECT_EQ(ReadFileText(path), lf);
}

// The language line is written only for English. A recording without one still reads back as
// Russian, unlike a plain script, whose language then stays unset.
TEST(Recording, NotesALanguageOtherThanTheOriginalsAndReplaysInIt) {
  const TempDir dir("kotir-rec");
  for (const Language language : {Language::kRussian, Language::kEnglish}) {
    SCOPED_TRACE(LanguageCode(language));
    const fs::path path = dir.path() / (std::string(LanguageCode(language)) + ".rec");
    std::string error;
    auto writer = RecordingWriter::Create(path.string(), kTime, error, language);
    ASSERT_NE(writer, nullptr) << error;
    writer->Key({0, scan::F2});
    writer->End();
    const std::string text = ReadFileText(path);
    // The third line, after the time; the original's recordings stay as they always were,
    // with no line for their language.
    const size_t third = text.find('\n', text.find('\n') + 1) + 1;
    // The first find ends the header and the second ends the time line, so `third` is where the
    // next line starts. The 11 characters compared run up to the tilde, leaving the check digits
    // out.
    if (language == Language::kEnglish) {
      EXPECT_EQ(text.substr(third, 11), "--lang en ~");
    } else {
      EXPECT_EQ(text.find("--lang"), std::string::npos);
    }
    ScriptFile file;
    ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
    EXPECT_EQ(file.language, language);
    EXPECT_EQ(file.keys, 1);
    EXPECT_TRUE(file.complete);
  }
}

TEST(Recording, SaysTheDateOfADailyMarketAfterItsLanguageAndReadsItBack) {
  const TempDir dir("kotir-rec");
  CivilDate date;
  // 29 February exists in 2028, a leap year, so the date must survive the calendar check both here
  // and when the recording is read.
  ASSERT_TRUE(ParseIsoDate("2028-02-29", date));
  for (const Language language : {Language::kRussian, Language::kEnglish}) {
    SCOPED_TRACE(LanguageCode(language));
    const fs::path path = dir.path() / (std::string(LanguageCode(language)) + "-daily.rec");
    std::string error;
    // The time passed must be the one DailyMarket gives for this date, since a recording whose
    // time and date disagree is refused when read.
    auto writer = RecordingWriter::Create(path.string(), DailyMarket(date), error, language, date);
    ASSERT_NE(writer, nullptr) << error;
    // Cut before any key, the game is still that date's.
    ScriptFile file;
    // The writer is still open and has no key yet: Create itself must have put the header, time,
    // language and date lines on the disk.
    ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
    EXPECT_EQ(file.daily, date);
    EXPECT_EQ(file.keys, 0);
    writer->Key({0, scan::F2});
    writer->End();
    const std::string text = ReadFileText(path);
    EXPECT_NE(text.find("\n--daily 2028-02-29 ~"), std::string::npos) << text;
    ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
    EXPECT_EQ(file.daily, date);
    EXPECT_EQ(file.time_of_day, DailyMarket(date));
    EXPECT_EQ(file.language, language);
    EXPECT_EQ(file.keys, 1);
  }
  // A game of a time of day says no date.
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ReadScriptFile(WriteSample(dir), file, error)) << error;
  EXPECT_FALSE(file.daily);
}

TEST(Recording, CutAnywhereIsValidUpToItsLastWholeLine) {
  const TempDir dir("kotir-rec");
  const std::string whole = ReadFileText(WriteSample(dir));
  const std::vector<ScriptStep> all = SampleSteps();
  // The offset just past the second line, the time line. From this size on, a cut holds enough to
  // start the game.
  const size_t time_line_end = whole.find('\n', whole.find('\n') + 1) + 1;
  for (size_t size = 0; size < whole.size(); ++size) {
    const std::string cut = whole.substr(0, size);
    ScriptFile file;
    std::string error;
    const bool ok = ParseScriptFile(cut, file, error);
    // A cut that has the time line but not its newline still falls here, since a line counts only
    // once it is ended.
    if (size < time_line_end) {
      // Before its time there is no game to replay; such a file is refused, never half-read.
      EXPECT_FALSE(ok && file.is_recording && file.time_of_day) << size;
      continue;
    }
    ASSERT_TRUE(ok) << "cut at " << size << ": " << error;
    // This holds even for the longest cut, which lacks only the final newline: an end line without
    // it does not complete the recording.
    EXPECT_FALSE(file.complete) << size;
    // std::equal below takes its length from the first range alone, so a longer script would read
    // past the end of `all`.
    ASSERT_LE(file.script.size(), all.size());
    EXPECT_TRUE(std::equal(file.script.begin(), file.script.end(), all.begin())) << size;
    // Every whole key line before the cut is there.
    const size_t whole_lines = static_cast<size_t>(std::count(cut.begin(), cut.end(), '\n'));
    // The header and time lines hold no key and each line after them holds one. The longest cut
    // has 7 newlines, and 7 - 2 gives the 5 keys; the end line's own newline is never inside a
    // cut.
    EXPECT_EQ(file.keys, static_cast<int>(whole_lines) - 2) << size;
  }
}

// A recording written line by line with correct checks, whatever the lines say: damage that
// keeps the checks right must still be refused by what the lines say.
std::string WithChecks(const std::vector<std::string>& lines) {
  std::string text;
  // One sum runs over the whole text. A line's check covers each byte before it, including the
  // earlier lines' suffixes and newlines, plus the line itself. Dropping or changing a line
  // therefore upsets the checks that follow.
  uint32_t crc = 0;
  for (const std::string& line : lines) {
    crc = Crc32(line, crc);
    const std::string tail = CheckSuffix(crc) + "\n";
    // The suffix and newline are summed only after the check has been taken, as a check cannot
    // cover its own digits. Swapping the two steps would give checks the reader refuses.
    crc = Crc32(tail, crc);
    text += line + tail;
  }
  return text;
}

// The name also becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores. `says` is a piece of the error that must come back.
struct Damage {
  const char* name;
  std::string text;
  std::string says;
};

// GoogleTest finds this by the type of its argument and prints the short name instead of the bytes
// of the whole damaged text.
void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

// The first line without its check. Taking the version from kVersion keeps these texts readable
// when the version changes.
std::string Header() { return std::string("kotir-recording 1 ") + kVersion; }

// Called while the parameterized tests are being registered, before any test runs. The texts are
// copied into the result, so the temporary directory can go when this returns.
std::vector<Damage> Damages() {
  const TempDir dir("kotir-rec");
  const std::string good = ReadFileText(WriteSample(dir));
  std::string flipped = good;
  // Position 6 of "poll:250" is the 5, so the line now says poll:290. That is still a good token,
  // and only the check can tell.
  flipped[good.find("poll:250") + 6] = '9';
  std::string lost = good;
  const size_t third = good.find("poll:250");
  // `third` is the offset where the poll:250 line starts. The whole line goes with its newline, so
  // the lines left are each well formed and only the running sum gives the loss away.
  lost.erase(third, good.find('\n', third) + 1 - third);
  std::string no_check = good;
  // Ten characters are the space, the tilde and eight digits. The newline stays, so this is a
  // whole line without a check and not a cut last line.
  no_check.erase(good.find(" ~", third), 10);
  // The first three texts break the checks; the rest have right ones and must be refused for what
  // they say. Several have no end line, which alone would only make them cut recordings, so the
  // expected message has to name the real reason. The last one uses the date's true time, leaving
  // its place after a key as the only fault.
  return {
      {"AChangedDigit", flipped, "check does not match"},
      {"ALostLine", lost, "check does not match"},
      {"ALineWithoutItsCheck", no_check, "lost its check"},
      {"AnotherVersion",
       WithChecks({"kotir-recording 1 0.0.1-other", "--time 01:02:03.04", "F2", "end 1"}),
       "made by kotir 0.0.1-other"},
      {"AnotherFormat", WithChecks({"kotir-recording 2 " + std::string(kVersion)}), "format"},
      {"NoTimeLine", WithChecks({Header(), "F2", "end 1"}), "--time"},
      {"ABadToken", WithChecks({Header(), "--time 01:02:03.04", "poll:x F2"}), "poll:N"},
      {"TwoKeysOnALine", WithChecks({Header(), "--time 01:02:03.04", "F2 F10"}), "one key a line"},
      {"PollsTwiceOnALine", WithChecks({Header(), "--time 01:02:03.04", "poll:5 poll:6"}),
       "one key a line"},
      {"AScreenshot", WithChecks({Header(), "--time 01:02:03.04", "shot:x"}), "one key a line"},
      {"AWrongEndCount", WithChecks({Header(), "--time 01:02:03.04", "F2", "end 2"}),
       "counts 2 keys"},
      {"ALineAfterTheEnd", WithChecks({Header(), "--time 01:02:03.04", "F2", "end 1", "F10"}),
       "after the end"},
      {"ALanguageNoGameHas",
       WithChecks({Header(), "--time 01:02:03.04", "--lang de", "F2", "end 1"}),
       "line 3: the language line must be --lang ru or --lang en"},
      {"ALanguageAfterTheKeys",
       WithChecks({Header(), "--time 01:02:03.04", "F2", "--lang en", "end 1"}), "line 4"},
      {"ADateWhoseMarketIsAnotherTime",
       WithChecks({Header(), "--time 01:02:03.04", "--daily 2027-01-03", "F2", "end 1"}),
       "line 3: the market of 2027-01-03 is --time " +
           FormatTimeOfDay(DailyMarket(CivilDate{2027, 1, 3}))},
      {"ADateNoCalendarHas",
       WithChecks({Header(), "--time 01:02:03.04", "--lang en", "--daily 2027-02-29", "F2"}),
       "line 4: the date line must be --daily YYYY-MM-DD"},
      {"ADateAfterTheKeys",
       WithChecks({Header(), "--time " + FormatTimeOfDay(DailyMarket(CivilDate{2027, 1, 3})), "F2",
                   "--daily 2027-01-03"}),
       "line 4"},
  };
}

class RecordingDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(RecordingDamage, IsRefusedWholeWithAClearReason) {
  ScriptFile file;
  std::string error;
  EXPECT_FALSE(ParseScriptFile(GetParam().text, file, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

// The lambda names each test after its damage instead of its index, so one can be picked by a
// filter and a failure tells which it was.
INSTANTIATE_TEST_SUITE_P(Recording, RecordingDamage, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Recording, IsNeverWrittenOverAFileOrThroughALink) {
  const TempDir dir("kotir-rec");
  const fs::path existing = dir.path() / "existing";
  std::ofstream(existing) << "keep";
  const fs::path target = dir.path() / "target";
  const fs::path link = dir.path() / "link";
  fs::create_symlink(target, link);  // dangling: following it would create `target`
  for (const fs::path& path : {existing, link}) {
    std::string error;
    // The file and the dangling link must both be refused, with the path named in the error. The
    // checks after the loop show that neither was written to or followed.
    EXPECT_EQ(RecordingWriter::Create(path.string(), kTime, error), nullptr) << path;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFileText(existing), "keep");
  EXPECT_FALSE(fs::exists(target));
}

TEST(Recording, EachKeyIsOnTheDiskBeforeTheNextOneComes) {
  const TempDir dir("kotir-rec");
  const fs::path path = dir.path() / "live.rec";
  std::string error;
  auto writer = RecordingWriter::Create(path.string(), kTime, error);
  ASSERT_NE(writer, nullptr) << error;
  writer->Key({'1', 0});
  ScriptFile file;
  // The file is read while the writer is alive and End has not been called, so the key's line must
  // already have left the program. Without an end line the recording is readable but not complete.
  ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
  EXPECT_EQ(file.keys, 1);
  EXPECT_FALSE(file.complete);
}

TEST(ScriptFile, TakesCommentsATimeAndTokensOnManyLines) {
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(
      ParseScriptFile("# a market to share\n--time 10:20:30.40\r\nSpace  Esc 5\n"
                      "  # the day's end\nF2*2 poll:3 F10",
                      file, error))
      << error;
  EXPECT_FALSE(file.is_recording);
  ASSERT_TRUE(file.time_of_day);
  EXPECT_EQ(FormatTimeOfDay(*file.time_of_day), "10:20:30.40");
  // A plain script names its language only when it says.
  EXPECT_EQ(file.language, std::nullopt);
  std::vector<ScriptStep> expected;
  // F2*2 is spelled out as F2 F2, since a repeat becomes separate steps and does not stay a count.
  ASSERT_TRUE(ParseKeyScript("Space Esc 5 F2 F2 poll:3 F10", expected, error));
  EXPECT_EQ(file.script, expected);
}

TEST(ScriptFile, TakesALanguageBeforeTheKeys) {
  ScriptFile file;
  std::string error;
  // The language stands before the time here, the other way round from a recording, so a plain
  // script does not fix the order of the two.
  ASSERT_TRUE(ParseScriptFile("# in English\n--lang en\n--time 10:20:30.40\nF2\n", file, error))
      << error;
  EXPECT_EQ(file.language, Language::kEnglish);
  ASSERT_TRUE(file.time_of_day);
  EXPECT_EQ(file.script.size(), 1U);
}

TEST(ScriptFile, TakesTheMarketOfADateUnlessItsTimeSaysAnother) {
  const CivilDate date{2026, 12, 31};
  const std::string market = FormatTimeOfDay(DailyMarket(date));
  // The date alone sets the time, and naming that same time beside it is allowed. Both texts must
  // give the same game.
  for (const std::string& text : {std::string("--daily 2026-12-31\nF2\n"),
                                  "--time " + market + "\n--daily 2026-12-31\nF2\n"}) {
    ScriptFile file;
    std::string error;
    ASSERT_TRUE(ParseScriptFile(text, file, error)) << error;
    EXPECT_EQ(file.daily, date);
    EXPECT_EQ(file.time_of_day, DailyMarket(date));
  }
  struct Case {
    std::string text;
    const char* says;
  };
  // In turn: a time that is not the date's, a date after a key, a day no calendar has, and a
  // second date even though it is the same one.
  for (const Case& c :
       {Case{"--time 01:02:03.04\n--daily 2026-12-31\n", "the market of 2026-12-31"},
        Case{"F2\n--daily 2026-12-31\n", "line 2: one --daily"},
        Case{"--daily 2026-12-32\n", "line 1: one --daily"},
        Case{"--daily 2026-12-31\n--daily 2026-12-31\n", "line 2: one --daily"}}) {
    ScriptFile file;
    std::string error;
    EXPECT_FALSE(ParseScriptFile(c.text, file, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(ScriptFile, RefusesATimeAfterTheKeysABadTokenAndFilesThatAreNoScripts) {
  struct Case {
    std::string text;
    const char* says;
  };
  // A line of the wrong shape, in the wrong place or given twice gets the "one --time" or "one
  // --lang" message. A well-formed time out of range, such as 60 seconds, gets its own. Comment
  // lines count in the line number.
  for (const Case& c :
       {Case{"F2\n--time 10:20:30.40\n", "line 2: one --time"},
        Case{"--time 10:20\n", "line 1: one --time"}, Case{"F2\n--lang en\n", "line 2: one --lang"},
        Case{"--time 25:61:00.00\n", "line 1: --time 25:61:00.00 is no time of day"},
        Case{"# noon\n--time 12:00:60.00\n", "line 2: --time 12:00:60.00 is no time of day"},
        Case{"--lang en\n--lang ru\n", "line 2: one --lang"},
        Case{"--lang english\n", "line 1: one --lang"},
        Case{"F2\npoll:\n", "line 2: bad key script token"}}) {
    ScriptFile file;
    std::string error;
    EXPECT_FALSE(ParseScriptFile(c.text, file, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  const TempDir dir("kotir-rec");
  const fs::path fifo = dir.path() / "fifo";
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so a reader that
  // did so would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScriptFile file;
  std::string error;
  EXPECT_FALSE(ReadScriptFile(fifo.string(), file, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(ReadScriptFile((dir.path() / "missing").string(), file, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// A replay plays every step, and the harness every poll: a recording is bound as a script is.
TEST(Recording, HoldsNoMoreStepsOrPollsThanAScript) {
  std::vector<std::string> lines = {Header(), "--time 01:02:03.04"};
  // Each line "poll:1 F2" is two steps, so half the limit in lines fills it exactly: 500000 lines
  // for 1000000 steps. That many must pass and one line more must not.
  const size_t key_lines = kMaxScriptSteps / 2;
  lines.insert(lines.end(), key_lines, "poll:1 F2");
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ParseScriptFile(WithChecks(lines), file, error)) << error;
  EXPECT_EQ(file.script.size(), kMaxScriptSteps);
  lines.emplace_back("poll:1 F2");
  EXPECT_FALSE(ParseScriptFile(WithChecks(lines), file, error));
  // The line past the limit comes after the header, the time and key_lines others, so its number
  // is key_lines + 3, or 500003.
  EXPECT_NE(error.find("line " + std::to_string(key_lines + 3) + ": "), std::string::npos) << error;
  EXPECT_NE(error.find("past 1000000 steps"), std::string::npos) << error;

  const std::string polls = "poll:" + std::to_string(kMaxScriptIdlePolls / 2 + 1) + " F2";
  EXPECT_FALSE(
      ParseScriptFile(WithChecks({Header(), "--time 01:02:03.04", polls, polls}), file, error));
  EXPECT_NE(error.find("line 4: "), std::string::npos) << error;
  EXPECT_NE(error.find("polls add up past"), std::string::npos) << error;
  EXPECT_FALSE(ParseScriptFile(polls + "\n" + polls + "\n", file, error));
  EXPECT_NE(error.find("line 2: "), std::string::npos) << error;
}

TEST(Recording, TakesNothingAfterItsEndLine) {
  const TempDir dir("kotir-rec");
  const std::string good = ReadFileText(WriteSample(dir));
  // Elsewhere an unfinished last line is dropped as a cut, but after the end line even a single
  // space or an empty line is refused. The last text has the shape of a checked line and fares no
  // better.
  for (const char* after : {"GARBAGE", "GARBAGE\n", "\n", " ", "F2 ~00000000\n"}) {
    ScriptFile file;
    std::string error;
    EXPECT_FALSE(ParseScriptFile(good + after, file, error)) << after;
    EXPECT_NE(error.find("after the end line"), std::string::npos) << after << ": " << error;
  }
}

// A recorder killed before its first line was on the disk leaves nothing, or part of a line.
TEST(Recording, AnEmptyFileOrACutFirstLineIsACutRecordingNotAScript) {
  const std::string header = Header();
  // The cuts run from nothing, through the first 17 characters, "kotir-recording 1", to a check
  // with four of its digits. The last text is a finished line, but the header word alone is not
  // taken for keys either.
  for (const std::string& text :
       {std::string(), std::string("k"), std::string("kotir-rec"), std::string("kotir-recording"),
        header.substr(0, 17), header, header + " ~0c1f", std::string("kotir-recording\nF2\n")}) {
    ScriptFile file;
    std::string error;
    EXPECT_FALSE(ParseScriptFile(text, file, error)) << text;
    EXPECT_TRUE(file.script.empty()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // A whole first line that only begins like the header is a plain script's first keys.
  ScriptFile file;
  std::string error;
  ASSERT_TRUE(ParseScriptFile("kot\nEnter", file, error)) << error;
  // A word that is no key's name is one key a character: k, o, t and then Enter make four. The
  // newline after "kot" is what shows the line is not a cut header.
  EXPECT_EQ(file.script.size(), 4U);

  const TempDir dir("kotir-rec");
  testing::WriteFileText(dir / "empty.rec", "");
  EXPECT_FALSE(ReadScriptFile((dir / "empty.rec").string(), file, error));
  EXPECT_NE(error.find("empty.rec: the file is empty"), std::string::npos) << error;
}

TEST(Recording, LeavesNoFileBehindWhenItsHeaderCannotBeWritten) {
  const TempDir dir("kotir-rec");
  const fs::path path = dir / "full.rec";
  std::string error;
  {
    // A disk with room for part of the header.
    const testing::FileSizeLimit full(10);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(RecordingWriter::Create(path.string(), kTime, error), nullptr);
  }
  EXPECT_NE(error.find("cannot write the recording"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(path));
  // So the same name serves once there is room.
  EXPECT_NE(RecordingWriter::Create(path.string(), kTime, error), nullptr) << error;
}

TEST(Recording, MessagesShowTheFileNameAndFieldsEscaped) {
  const TempDir dir("kotir-rec");
  // An escape sequence that sets a colour and a right-to-left override: printed raw, both would
  // change how a terminal shows the message.
  const fs::path path = dir / "a\x1b[31m\u202e.rec";
  testing::WriteFileText(path, "kotir-recording 1 x\n");
  ScriptFile file;
  std::string error;
  EXPECT_FALSE(ReadScriptFile(path.string(), file, error));
  EXPECT_NE(error.find("a\\x1b[31m\\u202e.rec: line 1"), std::string::npos) << error;

  const std::string version = "\x1b]0;x\x07" + std::string(100, 'v');
  EXPECT_FALSE(ParseScriptFile(WithChecks({"kotir-recording 1 " + version}), file, error));
  // The six characters of the escape sequence and 58 of the v's make 64, where the field is cut
  // and an ellipsis put. An escaped byte counts as one character, not as the four it is shown
  // with.
  EXPECT_NE(error.find("made by kotir \\x1b]0;x\\x07" + std::string(58, 'v') + "…, and"),
            std::string::npos)
      << error;
  // The literal is split after \x9b because a hex escape takes in as many hex digits as follow,
  // and the 2 would become part of it. The two bytes are the UTF-8 of U+009B, which starts a
  // terminal control sequence.
  EXPECT_FALSE(ParseScriptFile(WithChecks({Header(), "--time 01:02:03.04", "F2",
                                           "end \xc2\x9b"
                                           "2J"}),
                               file, error));
  EXPECT_NE(error.find("counts \\u009b2J keys"), std::string::npos) << error;
}

}  // namespace
}  // namespace kotir

namespace kotir {
namespace {

// The results log tells a game by its id: the same when the game is played on from its
// recording, whatever was typed ahead of the reads, and another for another file or game.
TEST(Recording, NamesItsGameAsFarAsItWasReadTheSameWhenPlayedOn) {
  const TempDir dir("kotir-id");
  const fs::path path = dir.path() / "game.rec";
  std::string error;
  auto writer = RecordingWriter::Create(path.string(), kTime, error);
  ASSERT_NE(writer, nullptr) << error;
  // Bytes read: Space 1, F2 3 (two bytes), 5 4.
  const std::vector<int> reads = {0, 1, 3, 4};
  // GameId takes the number of bytes the game has read, not the number of keys. At 0 there is
  // already an id, before any key is written.
  std::vector<std::string> ids = {writer->GameId(0)};
  writer->Key({' ', 57});
  ids.push_back(writer->GameId(1));
  writer->IdlePoll(40);
  writer->Key({0, scan::F2});
  ids.push_back(writer->GameId(3));
  writer->Key({'5', 0});
  ids.push_back(writer->GameId(4));
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i].size(), 8U);
    // Keys written ahead of the reads do not count.
    EXPECT_EQ(writer->GameId(reads[i]), ids[i]) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
  }
  // Two bytes read are Space and half of F2. A key counts only when both its bytes are read, so
  // the id is still the one after Space.
  EXPECT_EQ(writer->GameId(2), ids[1]) << "the first byte of F2 read";
  writer.reset();

  // The same recording under another name is another game.
  const fs::path other = dir.path() / "other.rec";
  // The bytes are the same, so the file's name is all that can make the id below differ.
  fs::copy_file(path, other);
  ScriptFile file;
  auto copy = RecordingWriter::Continue(other.string(), file, error);
  ASSERT_NE(copy, nullptr) << error;
  EXPECT_NE(copy->GameId(4), ids[3]);
  copy.reset();

  auto on = RecordingWriter::Continue(path.string(), file, error);
  ASSERT_NE(on, nullptr) << error;
  ASSERT_EQ(file.keys, 3);
  // Continue knows the ids from the file alone, before any key has been replayed into it.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(on->GameId(reads[i]), ids[i]) << i;
  // Replayed keys are not written again, and the game read on is named as written on.
  on->Key({' ', 57});
  EXPECT_EQ(on->GameId(1), ids[1]);
  on->Key({0, scan::F2});
  on->Key({'5', 0});
  // The first three keys only repeat what the file holds; this fourth one is new and is written.
  // It brings the bytes read to 1 + 2 + 1 + 1 = 5, and the reread below finds 4 keys, not 7.
  on->Key({'7', 0});
  EXPECT_EQ(on->GameId(4), ids[3]);
  const std::string after = on->GameId(5);
  EXPECT_NE(after, ids[3]);
  on.reset();
  auto again = RecordingWriter::Continue(path.string(), file, error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(file.keys, 4);
  EXPECT_EQ(again->GameId(5), after);
}

}  // namespace
}  // namespace kotir

namespace kotir {
namespace {

// Polls written on a line of their own (as the picture they led to is shown) replay as the
// same polls, count no key, and a game played on from after them does not count them twice.
TEST(Recording, PollsOnALineOfTheirOwnAreTheSamePollsAndAreNeverWrittenTwice) {
  const TempDir dir("kotir-polls");
  const fs::path path = dir.path() / "game.rec";
  std::string error;
  auto writer = RecordingWriter::Create(path.string(), kTime, error);
  ASSERT_NE(writer, nullptr) << error;
  writer->Key({13, 28});
  writer->IdlePoll(19999);
  // Polls() writes the waiting polls out as a line without a key and starts the count afresh, so
  // the next line says poll:100 and not poll:20099.
  writer->Polls();
  writer->Polls();  // none since: no line
  writer->IdlePoll(100);
  writer->Key({'5', 0});
  writer->IdlePoll(300);
  writer->Polls();
  writer->IdlePoll(40);  // cut off before it was written
  // Letting the writer go does not write the 40 polls still waiting: the steps expected below end
  // at poll:300.
  writer.reset();
  const std::string cut = ReadFileText(path);
  EXPECT_NE(cut.find("\npoll:19999 ~"), std::string::npos) << cut;
  EXPECT_NE(cut.find("\npoll:100 5 ~"), std::string::npos) << cut;

  ScriptFile file;
  ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
  EXPECT_EQ(file.keys, 2);
  std::vector<ScriptStep> expected;
  // Polls on neighbouring lines stay separate steps and are not added up to one.
  ASSERT_TRUE(ParseKeyScript("Enter poll:19999 poll:100 5 poll:300", expected, error));
  EXPECT_EQ(file.script, expected);

  // Played on: the replay gives its keys and all its polls again, then the player's come.
  auto on = RecordingWriter::Continue(path.string(), file, error);
  ASSERT_NE(on, nullptr) << error;
  // The calls repeat the first run in the same order, and the writer matches them against what the
  // file holds. Only what goes beyond it is written, here the 7 polls and the 6.
  on->Key({13, 28});
  on->IdlePoll(19999);
  on->Polls();
  on->IdlePoll(100);
  on->Key({'5', 0});
  on->IdlePoll(300);  // the last line's, replayed
  on->Polls();
  on->IdlePoll(7);
  on->Key({'6', 0});
  on->End();
  const std::string whole = ReadFileText(path);
  EXPECT_TRUE(whole.starts_with(cut));
  // The first line added begins where the cut file ended. It says 7 polls, not 307, because the
  // 300 before them were already on a line of their own.
  EXPECT_EQ(whole.substr(cut.size(), whole.find(" ~", cut.size()) - cut.size()), "poll:7 6");
  ASSERT_TRUE(ReadScriptFile(path.string(), file, error)) << error;
  EXPECT_EQ(file.keys, 3);
  ASSERT_TRUE(ParseKeyScript("Enter poll:19999 poll:100 5 poll:300 poll:7 6", expected, error));
  EXPECT_EQ(file.script, expected);
}

}  // namespace
}  // namespace kotir
