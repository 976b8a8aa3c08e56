// New files and own folders: nothing that already has the name is ever opened, written or
// followed; and whole writes, which go on after a short one and stop at an error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "base/files/new_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TempDir;
using testing::WriteFileText;

// Tests the making of files and folders inside a folder held open by descriptor, and the writing
// of whole buffers. The fixture puts a file with known contents beside the names under test; links
// point at it, and its text is read again after a refused call to show that nothing wrote through
// them. Failures are told by the result and by errno, which is cleared first so that an old value
// cannot pass for the new one. The last test needs no folder: it sends signals to a writer blocked
// on a pipe.
class NewFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_fd_ = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_fd_, 0);
    WriteFileText(dir_ / "victim", "precious");
  }
  void TearDown() override { close(dir_fd_); }

  TempDir dir_;
  // Stays -1 if the folder could not be opened; close in TearDown then merely fails.
  int dir_fd_ = -1;
};

TEST_F(NewFile, IsMadeOnceAndNeverOpensWhatHasTheName) {
  const int fd = CreateNewFile(dir_fd_, "shot.png");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(ReadFileText(dir_ / "shot.png"), "new");

  fs::create_symlink(dir_ / "victim", dir_ / "link");
  // Opening a dangling link for creation would make its target unless the open is exclusive. That
  // is why "nowhere" must still be missing at the end.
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
  // Number 0 is taken by a file and number 1 by a link, so the first free name is shot-2.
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
  // The same taken name for every number, so no attempt can succeed. The name stays empty because
  // no file was made.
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
  errno = 0;
  EXPECT_EQ(OpenOwnFolder(dir_fd_, "linked"), -1);
  // Told apart from a file in the way, so that the refusal can say what it met.
  EXPECT_EQ(errno, ELOOP);
  errno = 0;
  EXPECT_EQ(OpenOwnFolder(dir_fd_, "victim"), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(ReadFileText(dir_ / "victim"), "precious");
}

TEST_F(NewFile, MakeFoldersMakesEveryMissingParentAndRefusesAFileInTheWay) {
  ASSERT_TRUE(MakeFolders(dir_ / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b" / "c"));
  // The outermost folder made must be open to its owner alone, mode 0700.
  EXPECT_EQ(fs::status(dir_ / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(MakeFolders(dir_ / "a" / "b"));
  errno = 0;
  EXPECT_FALSE(MakeFolders(dir_ / "victim" / "d"));
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(NewFile, WriteAllWritesTheWholeBufferOrSaysItCouldNot) {
  std::string data(100000, 'x');
  // Letters that change from byte to byte show a piece written twice or left out, which a run of
  // one letter would hide.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  const ScopedFd fd(CreateNewFile(dir_fd_, "whole"));
  ASSERT_GE(fd.get(), 0);
  EXPECT_TRUE(WriteAll(fd.get(), data));
  EXPECT_EQ(ReadFileText(dir_ / "whole"), data);

  // A full disk: the first write stops short, the next one fails.
  const ScopedFd cut(CreateNewFile(dir_fd_, "cut"));
  ASSERT_GE(cut.get(), 0);
  {
    // With room for 20 bytes the first write takes 20 of the 100000, and the next fails with
    // EFBIG. WriteAll has to report that error and leave the 20 bytes in the file.
    const testing::FileSizeLimit full(20);
    ASSERT_TRUE(full.ok());
    errno = 0;
    EXPECT_FALSE(WriteAll(cut.get(), data));
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(ReadFileText(dir_ / "cut"), data.substr(0, 20));

  errno = 0;
  // The folder's descriptor was opened for reading only, so the very first write fails with EBADF.
  EXPECT_FALSE(WriteAll(dir_fd_, "into a folder"));
  EXPECT_EQ(errno, EBADF);
}

// A signal that lands while the writer waits for a slow reader cuts the write short, or
// interrupts it before it wrote anything; the reader must still get every byte, in order.
TEST(WriteAll, GoesOnAfterInterruptedAndShortWrites) {
  struct sigaction interrupt {
  }, saved{};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);  // no SA_RESTART: the write returns to WriteAll
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &saved), 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // A small pipe fills at once, so the writer of 1 MiB keeps blocking, which is when a signal can
  // interrupt it.
  fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);

  std::string data(1 << 20, '\0');
  // i * 7 alone repeats every 256 bytes, so all blocks of 4096 would look alike. Adding i / 4096
  // shifts each of the 256 blocks by its own amount, and a lost or swapped block shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  std::atomic<bool> done = false;
  bool written = false;
  std::thread writer([&] {
    written = WriteAll(pipe_fds[1], data);
    done = true;
    // The reader's loop ends when read returns 0, which needs this end closed.
    close(pipe_fds[1]);
  });
  std::string got;
  char piece[1000];
  for (ssize_t n; (n = read(pipe_fds[0], piece, sizeof piece)) != 0;) {
    if (n < 0) {
      ASSERT_EQ(errno, EINTR);
      continue;
    }
    got.append(piece, static_cast<size_t>(n));
    // The thread is joined only after the loop, so its handle is still valid here even if it has
    // just finished.
    if (!done) pthread_kill(writer.native_handle(), SIGUSR1);
  }
  writer.join();
  close(pipe_fds[0]);
  // Put back only after the join: by default SIGUSR1 ends the process, and a late one could still
  // have reached the writer.
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(got.size(), data.size());
  // Compared as a bool so that a failure does not print two strings of a megabyte.
  EXPECT_TRUE(got == data) << "the bytes came out of order or were lost";
}

}  // namespace
}  // namespace kotir
