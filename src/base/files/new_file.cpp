// New files and own folders with the POSIX calls that refuse links and existing names, and
// whole writes.
#include "base/files/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/messages/messages.h"

namespace kotir {

int CreateNewFile(int dir_fd, const std::string& name, mode_t mode) {
  int fd = -1;
  do {
    fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int CreateFirstFreeFile(int dir_fd, const std::function<std::string(int)>& name_for,
                        std::string& name, mode_t mode) {
  for (int n = 0; n < kMaxNameTries; ++n) {
    std::string candidate = name_for(n);
    const int fd = CreateNewFile(dir_fd, candidate, mode);
    if (fd >= 0) {
      name = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int OpenOwnFolder(int parent_fd, const std::string& name, mode_t mode) {
  if (mkdirat(parent_fd, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW with O_DIRECTORY refuses a link, but Linux says ENOTDIR for it as for a file.
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) {
    struct stat info {};
    if (fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      errno = ELOOP;
    } else {
      errno = ENOTDIR;
    }
  }
  return fd;
}

std::string ErrorText(int error) {
  return error == ELOOP ? Tr("it is a symbolic link") : std::strerror(error);
}

bool MakeFolders(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : path) {
    made /= part;
    if (mkdir(made.c_str(), mode) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error != EEXIST || stat(made.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      errno = error == EEXIST ? ENOTDIR : error;
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

ScopedFd::~ScopedFd() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace kotir
