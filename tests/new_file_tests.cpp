// New files and own folders: nothing that already has the name is ever opened, written or
// followed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/helpers/new_file.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

class NewFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd_, 0);
    WriteFileText(dir_ / "victim", "precious");
  }
  void TearDown() override { close(dir_fd_); }

  TempDir dir_;
  int dir_fd_ = -1;
};

TEST_F(NewFile, IsMadeOnceAndNeverOpensWhatHasTheName) {
  const int fd = CreateNewFile(dir_fd_, "shot.png");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(ReadFileText(dir_ / "shot.png"), "new");

  fs::create_symlink(dir_ / "victim", dir_ / "link");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  for (const char* taken : {"shot.png", "victim", "link", "dangling"}) {
    errno = 0;
    EXPECT_EQ(CreateNewFile(dir_fd_, taken), -1) << taken;
    EXPECT_EQ(errno, EEXIST) << taken;
  }
  EXPECT_EQ(ReadFileText(dir_ / "shot.png"), "new");
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(NewFile, TakesTheFirstFreeNameAndGivesUpAfterTheLast) {
  fs::create_symlink(dir_ / "victim", dir_ / "shot-1");
  WriteFileText(dir_ / "shot-0", "old");
  const auto name_for = [](int n) { return "shot-" + std::to_string(n); };
  std::string name;
  const int fd = CreateFirstFreeFile(dir_fd_, name_for, name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(name, "shot-2");
  EXPECT_EQ(ReadFileText(dir_ / "shot-0"), "old");
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");

  name.clear();
  errno = 0;
  EXPECT_EQ(CreateFirstFreeFile(
                dir_fd_, [](int) { return std::string("victim"); }, name),
            -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(name.empty());
}

TEST_F(NewFile, OwnFoldersAreMadeOrOpenedButNeverFollowed) {
  const int made = OpenOwnFolder(dir_fd_, "kotir");
  ASSERT_GE(made, 0);
  close(made);
  const int again = OpenOwnFolder(dir_fd_, "kotir");
  EXPECT_GE(again, 0);
  close(again);

  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "linked");
  EXPECT_EQ(OpenOwnFolder(dir_fd_, "linked"), -1);
  EXPECT_EQ(OpenOwnFolder(dir_fd_, "victim"), -1);
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
}

TEST_F(NewFile, MakeFoldersMakesEveryMissingParentAndRefusesAFileInTheWay) {
  ASSERT_TRUE(MakeFolders(dir_ / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
  EXPECT_EQ(fs::status(dir_ / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(MakeFolders(dir_ / "a" / "b"));
  errno = 0;
  EXPECT_FALSE(MakeFolders(dir_ / "victim" / "d"));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace kotir
