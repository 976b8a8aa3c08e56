// The games kept in the state folder: their names, the newest cut one, and the bound of 100.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/game_saves.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFileText;

// The two texts differ only in the closing "end" line, which is what tells a finished game from a
// cut one.
const std::string kCut = "kotir-recording 1 v ~00000000\n--time 10:00:00.00 ~00000000\nEnter ~0\n";
const std::string kFinished = kCut + "end 1 ~00000000\n";

// Game number `n`, its last change `n` seconds after the first's, so that the order is sure.
fs::path Kept(const fs::path& folder, int n, const std::string& text) {
  // Every game has the same start second, so only `n` tells the names apart: 0 gives the plain
  // name, 1 the same with "-2" before the extension.
  const fs::path path = folder / SaveName(1'700'000'000, n);
  WriteFileText(path, text);
  // The first entry is the access time, the second the modification time. Setting them outright
  // spares the tests from sleeping between files.
  const timespec times[2] = {{1'700'000'000 + n, 0}, {1'700'000'000 + n, 0}};
  // An ASSERT needs a function that returns void, so a failure here is recorded and the path is
  // returned all the same.
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  return path;
}

// The order of a directory_iterator is unspecified, so the names are sorted to give the same
// result on each run.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StateHome, IsAnAbsoluteXdgStateHomeElseTheHomesLocalState) {
  const struct {
    const char* state_home;  // nullptr: unset
    const char* expected;
  } cases[] = {{"/xdg/state", "/xdg/state/kotir"},
               {"relative/state", "/home/u/.local/state/kotir"},
               {"", "/home/u/.local/state/kotir"},
               {nullptr, "/home/u/.local/state/kotir"}};
  for (const auto& c : cases) {
    std::map<std::string, std::string> vars{{"HOME", "/home/u"}};
    if (c.state_home != nullptr) vars["XDG_STATE_HOME"] = c.state_home;
    // Answers as getenv does, with null for a name that is not set. The pointer leads into the
    // map's own string, so `vars` must outlive the lookup and keep that entry unchanged while the
    // pointer is in use.
    const EnvLookup env = [&vars](const char* name) -> const char* {
      const auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(SavesFolder(env), fs::path(c.expected)) << (c.state_home ? c.state_home : "unset");
  }
}

TEST(SaveName, NamesTheGameByItsStartAndNumbersTheOnesOfTheSameSecond) {
  const std::string first = SaveName(1'700'000'000, 0);
  EXPECT_TRUE(first.starts_with("game-")) << first;
  // Only the length is compared with the pattern, 24 characters in all. The digits themselves are
  // not checked.
  EXPECT_EQ(first.size(), std::string("game-YYYYMMDD-HHMMSS.rec").size()) << first;
  // The game numbered 1 is the second of its second, hence "-2". Taking 4 characters off removes
  // ".rec", so that the number lands before the extension.
  EXPECT_EQ(SaveName(1'700'000'000, 1), first.substr(0, first.size() - 4) + "-2.rec");
  EXPECT_NE(SaveName(1'700'000'001, 0), first);
}

TEST(NewestUnfinished, IsTheLastChangedGameWithoutItsEndLine) {
  TempDir dir;
  EXPECT_FALSE(NewestUnfinished(dir.path()));
  Kept(dir.path(), 0, kCut);
  const fs::path newest_cut = Kept(dir.path(), 1, kCut);
  Kept(dir.path(), 2, kFinished);
  // A file of another name is no kept game.
  WriteFileText(dir.path() / "notes.txt", kCut);
  // The finished game is newer than both cut ones, and notes.txt, written just now with a cut
  // game's text, is newer still. The answer must pass over the first for its end line and the
  // second for its name.
  const std::optional<KeptGame> found = NewestUnfinished(dir.path());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, newest_cut);
  fs::remove(newest_cut);
  fs::remove(dir.path() / SaveName(1'700'000'000, 0));
  EXPECT_FALSE(NewestUnfinished(dir.path())) << "a finished game is no unfinished one";
}

// Two windows at once: the game one of them still plays is no cut one to take.
TEST(NewestUnfinished, PassesOverAGameAWindowPlaysNow) {
  TempDir dir;
  const fs::path older = Kept(dir.path(), 0, kCut);
  const fs::path playing = Kept(dir.path(), 1, kCut);
  const int fd = open(playing.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description, not to the process. A separate open of the
  // same file inside this process therefore meets the lock just as another window's would.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const std::vector<KeptGame> games = ListKeptGames(dir.path());
  ASSERT_EQ(games.size(), 2U);
  // The list runs from the oldest change to the newest, so the locked game, changed one second
  // later, comes second.
  EXPECT_TRUE(games[1].in_play);
  EXPECT_FALSE(games[0].in_play);
  ASSERT_TRUE(NewestUnfinished(games));
  EXPECT_EQ(NewestUnfinished(games)->path, older);
  // This is the only descriptor of that open file, so closing it drops the lock, and the newer
  // game can be taken again.
  close(fd);
  EXPECT_EQ(NewestUnfinished(dir.path())->path, playing);
}

TEST(SetAside, MovesAGameOutOfTheKeptOnesWithoutRemovingOrReplacingAnything) {
  TempDir dir;
  const fs::path first = Kept(dir.path(), 0, "damaged one");
  const fs::path second = Kept(dir.path(), 1, "damaged two");
  fs::path other = second;
  other += ".damaged";
  // Takes the name that `second` would get first, which forces the next free one, ".damaged-2".
  WriteFileText(other, "set aside before");
  EXPECT_EQ(SetAside(first).filename().string(), first.filename().string() + ".damaged");
  EXPECT_EQ(SetAside(second).filename().string(), second.filename().string() + ".damaged-2");
  // The files are still in the folder, but with the added ending their names no longer count as
  // those of kept games.
  EXPECT_TRUE(ListKeptGames(dir.path()).empty());
  EXPECT_EQ(testing::ReadFileText(other), "set aside before");
  fs::path moved = second;
  moved += ".damaged-2";
  EXPECT_EQ(testing::ReadFileText(moved), "damaged two");
  // Two games moved and one file from before make three: nothing was removed and nothing
  // overwritten.
  EXPECT_EQ(Names(dir.path()).size(), 3U);
  // A file that cannot be moved, here because it does not exist, gives an empty path.
  EXPECT_TRUE(SetAside(dir.path() / "none.rec").empty());
}

TEST(PruneSaves, KeepsTheLastHundredGamesAndEveryUnfinishedOne) {
  TempDir dir;
  // 105 games: the oldest two unfinished, the rest finished.
  for (int n = 0; n < 105; ++n) Kept(dir.path(), n, n < 2 ? kCut : kFinished);
  WriteFileText(dir.path() / "notes.txt", "mine");
  // 105 games less the bound of 100 makes 5 to remove. The unfinished games 0 and 1 count towards
  // the total but may not go, so the removal starts at the oldest finished one and takes 2 to 6.
  EXPECT_EQ(PruneSaves(dir.path()), 5U);
  const std::vector<std::string> names = Names(dir.path());
  // The hundred games and notes.txt, which is neither counted nor removed.
  EXPECT_EQ(names.size(), kKeptGames + 1);
  for (int n : {0, 1}) {  // the cut ones stay however old
    EXPECT_TRUE(fs::exists(dir.path() / SaveName(1'700'000'000, n))) << n;
  }
  for (int n = 2; n < 7; ++n) {  // the oldest finished ones go
    EXPECT_FALSE(fs::exists(dir.path() / SaveName(1'700'000'000, n))) << n;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));
  EXPECT_EQ(PruneSaves(dir.path()), 0U) << "within the bound nothing more goes";
  // Room for one more game.
  EXPECT_EQ(PruneSaves(dir.path(), kKeptGames - 1), 1U);
  // With the bound lowered by one, the hundred games left are one too many, and number 7 is now
  // the oldest finished one.
  EXPECT_FALSE(fs::exists(dir.path() / SaveName(1'700'000'000, 7)));
}

}  // namespace
}  // namespace kotir
