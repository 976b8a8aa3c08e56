// The settings file: its text both ways, a damaged file meaning the defaults, and a save
// that replaces the file whole without following what was planted in its place, and leaves
// nothing open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/settings.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;
using Kind = WindowScale::Kind;

// Counts the direct entries of a folder without going into subfolders. The tests use it to find
// leftover files and, on /proc/self/fd, descriptors left open.
int Entries(const fs::path& folder) {
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  return entries;
}

TEST(WindowScale, TakesAutoFitAndWholeScalesUpToTheLargest) {
  const struct {
    const char* text;
    WindowScale expected;
  } good[] = {{"auto", {}}, {"fit", {Kind::kFit, 0}}};
  for (const auto& c : good) {
    // Starts from a value that neither text stands for, so a parser that set only the kind and
    // left the factor at 9 would fail the comparison.
    WindowScale scale{Kind::kWhole, 9};
    ASSERT_TRUE(ParseWindowScale(c.text, scale)) << c.text;
    EXPECT_EQ(scale, c.expected) << c.text;
    EXPECT_EQ(WindowScaleText(scale), c.text);
  }
  // Every whole scale, so that each digit is read.
  for (int factor = 1; factor <= kMaxWholeScale; ++factor) {
    const std::string text = std::to_string(factor);
    WindowScale scale;
    ASSERT_TRUE(ParseWindowScale(text, scale)) << text;
    EXPECT_EQ(scale, (WindowScale{Kind::kWhole, factor})) << text;
    EXPECT_EQ(WindowScaleText(scale), text);
  }
  // Besides values out of range, these are spellings that a lenient number parser would take: a
  // leading zero, a sign, a trailing letter, a fraction. Since "02" is refused, a whole scale has
  // just one text, the one WindowScaleText gives back.
  for (const char* text : {"", "0", "17", "02", "-1", "+2", "2x", "1.5", "FIT", "100"}) {
    WindowScale scale;
    EXPECT_FALSE(ParseWindowScale(text, scale)) << text;
  }
}

TEST(Settings, TextRoundTripsAndTakesCommentsBlanksAndMissingKeys) {
  const Settings cases[] = {
      {}, {true, {Kind::kWhole, 3}, false}, {false, {Kind::kFit, 0}, true, Language::kEnglish}};
  for (const Settings& settings : cases) {
    // Filled with values other than the defaults, so that a key which FormatSettings left out or
    // ParseSettings skipped cannot pass by chance for the defaults case.
    Settings parsed{true, {Kind::kWhole, 7}, true, Language::kEnglish};
    std::string error;
    ASSERT_TRUE(ParseSettings(FormatSettings(settings), parsed, error)) << error;
    EXPECT_EQ(parsed, settings) << FormatSettings(settings);
  }
  Settings parsed;
  std::string error;
  // The blanks around the key and the value and the carriage return before the newline are all
  // dropped, so "  scale = 2 \r" reads as scale 2. Comment lines and empty lines are passed over.
  ASSERT_TRUE(ParseSettings("# mine\n\n  scale = 2 \r\n", parsed, error)) << error;
  EXPECT_EQ(parsed, (Settings{false, {Kind::kWhole, 2}, false}));
  // `parsed` still holds scale 2 from the text before, yet the result has the default scale. A key
  // that is missing means its default, not the value the caller's object had.
  ASSERT_TRUE(ParseSettings("language=en\n", parsed, error)) << error;
  EXPECT_EQ(parsed, (Settings{false, {}, false, Language::kEnglish}));
}

TEST(Settings, ADamagedTextIsRefusedSayingWhichLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"fullscreen=yes\n", "line 1: bad fullscreen 'yes'"},
      {"# ok\nvolume=3\n", "line 2: unknown key 'volume'"},
      {"mute=true\nmute=false\n", "line 2: mute is given twice"},
      {"scale=0\n", "line 1: bad scale '0'"},
      {"language=de\n", "line 1: bad language 'de'"},
      {"language=en\nlanguage=ru\n", "line 2: language is given twice"},
      {"fullscreen\n", "line 1: no key=value"},
      {"\x89PNG\r\n\x1a\n", "line 1: no key=value"},
  };
  for (const auto& c : cases) {
    // None of these values is what a default Settings has, so the last check shows that a refused
    // text leaves the caller's object as it was, not reset.
    const Settings before{true, {Kind::kFit, 0}, true};
    Settings settings = before;
    std::string error;
    EXPECT_FALSE(ParseSettings(c.text, settings, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(settings, before);
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Initialised from dir_, so it must stay declared after it: members are built in the order of
  // declaration. The folder itself is not created here, which lets a test start with no
  // configuration at all.
  fs::path config_ = dir_ / "config";
};

TEST_F(SettingsFileTest, NoneOrADamagedOneGivesTheDefaultsAndOneWarningAtMost) {
  // A load without trouble must clear the warning, so that a caller that reuses the string does
  // not show an old one.
  std::string warning = "stale";
  EXPECT_EQ(LoadSettings(config_, warning), Settings{});
  EXPECT_EQ(warning, "");

  fs::create_directories(config_ / "kotir");
  // The first line is good by itself, but the bad second one discards the whole file: fullscreen
  // comes back as the default too, not as true.
  WriteFileText(SettingsFile(config_), "fullscreen=true\nscale=huge\n");
  EXPECT_EQ(LoadSettings(config_, warning), Settings{});
  EXPECT_EQ(warning, "damaged settings " + SettingsFile(config_).string() +
                         " (line 2: bad scale 'huge'); the defaults hold");

  // A FIFO in its place must not hang the start.
  fs::remove(SettingsFile(config_));
  ASSERT_EQ(mkfifo(SettingsFile(config_).c_str(), 0600), 0);
  EXPECT_EQ(LoadSettings(config_, warning), Settings{});
  EXPECT_NE(warning.find("cannot read the settings"), std::string::npos);
  EXPECT_EQ(warning.find('\n'), std::string::npos);
}

TEST_F(SettingsFileTest, SavesIntoNewPrivateFoldersAndReadsBack) {
  const Settings settings{true, {Kind::kWhole, 2}, true};
  std::string error, warning;
  // Not even the configuration folder exists yet, so the save has to create both levels.
  ASSERT_TRUE(SaveSettings(config_, settings, error)) << error;
  EXPECT_EQ(LoadSettings(config_, warning), settings);
  EXPECT_EQ(warning, "");
  // The mask keeps the nine permission bits and drops setuid, setgid and sticky. What remains must
  // be 0700, with nothing for group or others.
  EXPECT_EQ(fs::status(config_ / "kotir").permissions() & fs::perms::all, fs::perms::owner_all);

  const Settings changed{false, {Kind::kFit, 0}, true};
  ASSERT_TRUE(SaveSettings(config_, changed, error)) << error;
  EXPECT_EQ(LoadSettings(config_, warning), changed);
  // Nothing but the file itself is left behind.
  EXPECT_EQ(Entries(config_ / "kotir"), 1);
}

TEST_F(SettingsFileTest, LeavesNoDescriptorOpen) {
  // The window saves at every switch of fullscreen: a descriptor kept each time would run the
  // program out of them in a long session.
  std::string error, warning;
  // The first save makes the folders and the file before the count, so the loop measures only
  // repeated saves and loads.
  ASSERT_TRUE(SaveSettings(config_, Settings{}, error)) << error;
  // Listing the folder needs a descriptor of its own, which shows up in the count. It does so in
  // both counts alike, so they can still be compared.
  const int open_before = Entries("/proc/self/fd");
  // If the listing were empty, the equality at the end would hold without proving anything.
  ASSERT_GT(open_before, 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(SaveSettings(config_, Settings{i % 2 == 0, {}, false}, error)) << error;
    LoadSettings(config_, warning);
  }
  EXPECT_EQ(Entries("/proc/self/fd"), open_before);
}

TEST_F(SettingsFileTest, AFullDiskKeepsTheOldSettingsWhole) {
  const Settings before{true, {Kind::kWhole, 2}, true};
  std::string error;
  ASSERT_TRUE(SaveSettings(config_, before, error)) << error;
  // Room for part of the file: the rest fails as on a full disk.
  const std::optional<std::string> report = testing::WithFileSizeLimit(20, [&] {
    std::string why;
    // `why` goes to the + operator by reference and is read once the save has returned, so the
    // text holds the error the save has just set.
    return (SaveSettings(config_, Settings{}, why) ? "saved" : "not saved: ") + why;
  });
  ASSERT_TRUE(report) << "the child did not end by itself";
  EXPECT_EQ(*report,
            "not saved: cannot save " + SettingsFile(config_).string() + ": File too large");
  std::string warning;
  // The old file is intact because the new text does not go over it in place, and the single entry
  // shows that the unfinished attempt was cleared away.
  EXPECT_EQ(LoadSettings(config_, warning), before);
  EXPECT_EQ(Entries(config_ / "kotir"), 1);
}

TEST_F(SettingsFileTest, ReplacesAPlantedLinkAndRefusesALinkedFolder) {
  WriteFileText(dir_ / "victim", "precious");
  fs::create_directories(config_ / "kotir");
  fs::create_symlink(dir_ / "victim", SettingsFile(config_));
  std::string error;
  // The save succeeds by putting a new file under the name the link had. Writing through the link
  // would have changed the victim's text.
  ASSERT_TRUE(SaveSettings(config_, Settings{true, {}, false}, error)) << error;
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::is_symlink(SettingsFile(config_)));

  const fs::path other = dir_ / "other-config";
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(other);
  fs::create_directory_symlink(dir_ / "elsewhere", other / "kotir");
  // A link in place of the folder is treated differently from one in place of the file: it is not
  // replaced, the save fails, and nothing is written where it leads.
  EXPECT_FALSE(SaveSettings(other, Settings{}, error));
  EXPECT_EQ(error, "cannot open " + (other / "kotir").string() + ": it is a symbolic link");
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

// The file's bytes reach the terminal in the warning that names the damage.
TEST(Settings, ADamagedLineIsNamedEscapedAndCut) {
  Settings settings;
  std::string error;
  // The escape and bell characters would make a terminal change its title. They come out as the
  // visible texts \x1b and \x07, while the printable characters between them stay as they are.
  EXPECT_FALSE(ParseSettings("scale=\x1b]0;owned\x07\n", settings, error));
  EXPECT_EQ(error, "line 1: bad scale '\\x1b]0;owned\\x07'");
  // The key has 101 characters and is cut after 64, counted before escaping: U+202E is one of them
  // although it prints as six, then 63 of the k's follow, and the ellipsis marks the cut.
  EXPECT_FALSE(ParseSettings("\u202e" + std::string(100, 'k') + "=1\n", settings, error));
  EXPECT_EQ(error, "line 1: unknown key '\\u202e" + std::string(63, 'k') + "…'");
}

}  // namespace
}  // namespace kotir
