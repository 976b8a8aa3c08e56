// The file calls on POSIX systems: the system's own, each by its name.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files/file_calls.h"

namespace kotir {

// The bytes are taken as they stand, with no check that they are valid UTF-8.
std::filesystem::path Utf8Path(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string PathUtf8(const std::filesystem::path& path) { return path.string(); }

int OpenFile(const std::string& path, int flags, int mode) {
  int fd = -1;
  do {
    // The mode counts only when O_CREAT makes the file, and the umask is taken off it. Any errno
    // but EINTR ends the loop and is left for the caller.
    fd = open(path.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenFileAt(int dir_fd, const std::string& name, int flags, int mode) {
  int fd = -1;
  do {
    fd = openat(dir_fd, name.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool MakeFolderAt(int dir_fd, const std::string& name, int mode) {
  // A name already taken, even by a link, fails with EEXIST, which OpenOwnFolder accepts before it
  // opens the name and finds out what it is.
  return mkdirat(dir_fd, name.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool IsLinkAt(int dir_fd, const std::string& name) {
  struct stat info {};
  // A name that cannot be looked up counts as no link, so false does not prove that it exists.
  return fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

bool MakeFolder(const std::filesystem::path& path, int mode) {
  return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  // A link to a folder counts as a folder here, so MakeFolders can pass through one that is
  // already on the path.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int OpenFolder(const std::filesystem::path& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool RenameAt(int dir_fd, const std::string& from, const std::string& to) {
  return renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) == 0;
}

bool RemoveAt(int dir_fd, const std::string& name) {
  // With no AT_REMOVEDIR among the flags, a folder is refused and stays.
  return unlinkat(dir_fd, name.c_str(), 0) == 0;
}

// Syncing a file need not bring its name to the disk: a new or renamed entry belongs to the folder
// and needs this call.
bool SyncFolder(int dir_fd) { return fsync(dir_fd) == 0; }

bool LinkFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return link(from.c_str(), to.c_str()) == 0;
}

bool StatusNoFollow(const std::filesystem::path& path, FileStatus& status) {
  struct stat info {};
  // On failure `status` keeps what the caller had in it.
  if (lstat(path.c_str(), &info) != 0) return false;
  status.regular = S_ISREG(info.st_mode);
  status.modified_s = info.st_mtim.tv_sec;
  status.modified_ns = info.st_mtim.tv_nsec;
  return true;
}

int ProcessId() { return static_cast<int>(getpid()); }

std::FILE* OpenStream(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool SyncFileData(int fd) { return fdatasync(fd) == 0; }

bool SyncFile(int fd) { return fsync(fd) == 0; }

bool LockFile(int fd, bool wait) {
  for (;;) {
    // The lock belongs to the open file and not to the process, so two separate opens in one
    // program also keep each other out. It ends when the last descriptor of that open file is
    // closed.
    if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool TryLockShared(int fd) {
  for (;;) {
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool TruncateFile(int fd, int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }

int64_t SeekFile(int fd, int64_t offset, int whence) {
  return lseek(fd, static_cast<off_t>(offset), whence);
}

ssize_t ReadFileAt(int fd, void* data, size_t size, int64_t offset) {
  return pread(fd, data, size, static_cast<off_t>(offset));
}

int64_t FileSize(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool NamesOpenFile(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  // Device and inode together identify a file, and the inode cannot be given to another file while
  // `fd` holds it. lstat makes a link to the held file compare as the link itself, so the answer
  // is then false.
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool RemoveFileNamed(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace kotir
