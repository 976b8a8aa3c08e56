// The XDG folders: the configuration home, user-dirs.dirs as a shell reads it, and reading a
// user's file without ever blocking on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "desktop/xdg_dirs.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFileText;

// An environment of the test's own.
struct FakeEnv {
  std::map<std::string, std::string> vars;
  // The lookup holds a pointer to this object, so the FakeEnv must outlive it and stay where it
  // is. Changes to `vars` are seen by the next lookup.
  EnvLookup lookup() const {
    return [this](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
  }
};

TEST(ConfigHome, IsAnAbsoluteXdgConfigHomeElseTheHomesConfig) {
  const struct {
    const char* config_home;  // nullptr: unset
    const char* expected;
  } cases[] = {{"/xdg/config", "/xdg/config"},
               {"relative/config", "/home/u/.config"},
               {"", "/home/u/.config"},
               {nullptr, "/home/u/.config"}};
  for (const auto& c : cases) {
    // HOME is set in each case, so a value that is relative, empty or unset has a home folder to
    // fall back on.
    FakeEnv env{{{"HOME", "/home/u"}}};
    if (c.config_home != nullptr) env.vars["XDG_CONFIG_HOME"] = c.config_home;
    EXPECT_EQ(ConfigHome(env.lookup()), fs::path(c.expected))
        << (c.config_home ? c.config_home : "unset");
  }
}

// The last usable assignment wins: A then B gives B, but A then a relative path keeps A. The value
// must stand in double quotes that are closed, with nothing but a comment after them. $HOME is
// replaced only as a whole name, so $HOMEX gives nothing, and XDG_PICTURES_DIRS is not taken for
// the shorter key.
TEST(UserDirFromText, ReadsTheAssignmentAsTheShellWould) {
  const struct {
    const char* text;
    const char* expected;  // "" when none
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# comment\n  XDG_PICTURES_DIR=\"/data/My \\\"Pics\\\"\" # set by hand\n",
       "/data/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/u/B"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"relative\"\n", "/home/u/A"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/u"},
      {"XDG_PICTURES_DIR=$HOME/Unquoted\n", ""},
      {"XDG_PICTURES_DIR=\"$HOMEX/Pictures\"\n", ""},
      {"XDG_PICTURES_DIR=\"/open\n", ""},
      {"XDG_PICTURES_DIR=\"/a\" trailing\n", ""},
      {"XDG_PICTURES_DIRS=\"/other\"\nXDG_MUSIC_DIR=\"/music\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserDirFromText(c.text, "XDG_PICTURES_DIR", "/home/u"), fs::path(c.expected))
        << c.text;
  }
}

TEST(PicturesFolder, TheFileFirstThenTheEnvironmentAndNoneForTheHome) {
  TempDir dir;
  const fs::path config = dir / "config";
  fs::create_directories(config);
  FakeEnv env{{{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", config.string()}}};
  // With neither the file nor the variable there is no folder, and the empty path says so. No name
  // such as "Pictures" is assumed.
  EXPECT_EQ(PicturesFolder(env.lookup()), fs::path());

  env.vars["XDG_PICTURES_DIR"] = "/from/env";
  EXPECT_EQ(PicturesFolder(env.lookup()), fs::path("/from/env"));

  WriteFileText(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  // The variable is still set, so this shows that the file goes before it. The folder need not
  // exist: nothing here creates Bilder.
  EXPECT_EQ(PicturesFolder(env.lookup()), dir / "home" / "Bilder");

  WriteFileText(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  // The trailing slash still leaves the home folder itself, which counts as none. The variable is
  // not used in its stead, since the file has already answered.
  EXPECT_EQ(PicturesFolder(env.lookup()), fs::path());
}

TEST(ReadConfigFile, ReadsOnlyASmallRegularFileAndNeverBlocks) {
  TempDir dir;
  std::string text;
  WriteFileText(dir / "small", "scale=2\n");
  // The text is 8 bytes long, so the limit is inclusive. With a limit of 7 the file is refused as
  // a whole, not cut short.
  EXPECT_EQ(ReadConfigFile(dir / "small", 8, text), ConfigRead::kRead);
  EXPECT_EQ(text, "scale=2\n");
  EXPECT_EQ(ReadConfigFile(dir / "small", 7, text), ConfigRead::kUnreadable);
  // A missing file has its own result, so a caller can tell the ordinary case of no file from one
  // that is there but cannot be read.
  EXPECT_EQ(ReadConfigFile(dir / "missing", 100, text), ConfigRead::kMissing);
  EXPECT_EQ(ReadConfigFile(dir.path(), 100, text), ConfigRead::kUnreadable);
  // Nothing ever writes into this FIFO: a blocking open would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadConfigFile(dir / "fifo", 100, text), ConfigRead::kUnreadable);
}

}  // namespace
}  // namespace kotir
