// New files and own folders with the calls that refuse links and existing names, and whole
// writes.
#include "base/files/new_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files/file_calls.h"
#include "base/messages/messages.h"

namespace kotir {

int CreateNewFile(int dir_fd, const std::string& name, mode_t mode) {
  return OpenFileAt(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
  if (!MakeFolderAt(parent_fd, name, mode) && errno != EEXIST) return -1;
  // O_NOFOLLOW with O_DIRECTORY refuses a link, but Linux says ENOTDIR for it as for a file.
  const int fd = OpenFileAt(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) errno = IsLinkAt(parent_fd, name) ? ELOOP : ENOTDIR;
  return fd;
}

std::string ErrorText(int error) {
  return error == ELOOP ? Tr("it is a symbolic link") : std::strerror(error);
}

bool MakeFolders(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : path) {
    made /= part;
    // A drive and the root are there already.
    if (!made.has_relative_path()) continue;
    if (MakeFolder(made, mode)) continue;
    const int error = errno;
    if (error != EEXIST || !IsFolder(made)) {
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
