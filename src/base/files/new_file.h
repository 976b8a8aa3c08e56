// The files the port writes on its own (screenshots, settings, the benchmark's log) are always
// new ones, made where they are named and never through a link: whatever was planted under a
// name is left as it is. Beside them, what every writer of descriptors shares.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kotir {

// How many names CreateFirstFreeFile tries before it gives up.
inline constexpr int kMaxNameTries = 1000;

// Creates and opens for writing `name` in the folder open as `dir_fd` (AT_FDCWD: the current
// one), with `mode` less the umask. -1 with errno set when the name is taken by anything, a
// link included (EEXIST), or the file cannot be made.
int CreateNewFile(int dir_fd, const std::string& name, mode_t mode = 0644);

// The first free name of name_for(0), name_for(1), ...: its descriptor, and the name in
// `name`; -1 with errno set when none of kMaxNameTries is free or a file cannot be made.
int CreateFirstFreeFile(int dir_fd, const std::function<std::string(int)>& name_for,
                        std::string& name, mode_t mode = 0644);

// Opens the folder `name` in `parent_fd`, making it with `mode` when missing; -1 with errno
// set when it is a link (ELOOP), not a folder (ENOTDIR), or cannot be made.
int OpenOwnFolder(int parent_fd, const std::string& name, mode_t mode = 0755);

// A failed call's errno in words, as strerror has them, but ELOOP from a folder that must not
// be followed (OpenOwnFolder) says that it is a symbolic link.
std::string ErrorText(int error);

// Closes a descriptor at the end of a scope (a negative one is none).
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes all of `data` to `fd` in one write where the kernel allows it, going on after a short
// write or an interruption; false on an error (errno tells which) or when a write makes no
// progress, which would otherwise loop for ever.
bool WriteAll(int fd, std::string_view data);

// Makes `path` and its missing parents with `mode` (the XDG folders want 0700); false with
// errno set when one cannot be made or is not a folder.
bool MakeFolders(const std::filesystem::path& path, mode_t mode = 0700);

}  // namespace kotir
