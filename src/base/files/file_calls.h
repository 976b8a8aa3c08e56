// The file calls whose POSIX and Windows forms differ, as one set for both systems: paths are
// UTF-8 here and reach Windows as UTF-16, so that a Cyrillic user name is a name like any other.
// The rest of the port keeps to descriptors, open() flags and errno on both.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
// Windows' files have no such flags: what they guard against (a descriptor leaking into a
// child, a terminal taken over) is not met there the same way. O_NOFOLLOW is the calls' own
// below, which refuse a symbolic link with it as POSIX does.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x1000000
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef EWOULDBLOCK
#define EWOULDBLOCK EAGAIN
#endif
#ifndef ELOOP
#define ELOOP 114
#endif
// The folder-relative calls' "the current folder".
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif
#endif

namespace kotir {

// A UTF-8 text as a path of the system's own: UTF-16 on Windows, the bytes themselves elsewhere.
std::filesystem::path Utf8Path(std::string_view utf8);
// The path back as UTF-8.
std::string PathUtf8(const std::filesystem::path& path);

// open() of a UTF-8 path, going on after an interruption; Windows' files are opened binary,
// so that no byte is changed on its way.
int OpenFile(const std::string& path, int flags, int mode = 0644);

// openat(), mkdirat() and whether the name is a symbolic link (fstatat without following), in
// the folder open as `dir_fd` or AT_FDCWD. On Windows a folder's descriptor holds the folder's
// own handle, which keeps it from being moved or replaced while it is held.
int OpenFileAt(int dir_fd, const std::string& name, int flags, int mode = 0644);
bool MakeFolderAt(int dir_fd, const std::string& name, int mode);
bool IsLinkAt(int dir_fd, const std::string& name);
// mkdir() and whether the path is a folder (stat, following links).
bool MakeFolder(const std::filesystem::path& path, int mode);
bool IsFolder(const std::filesystem::path& path);

// A folder opened for the calls relative to it (open with O_DIRECTORY); its name may be ".".
int OpenFolder(const std::filesystem::path& path);
// renameat() and unlinkat() within one folder; the rename replaces a file named `to`.
bool RenameAt(int dir_fd, const std::string& from, const std::string& to);
bool RemoveAt(int dir_fd, const std::string& name);
// The folder's entries on the disk (fsync of the folder); Windows' file systems keep a rename
// by themselves.
bool SyncFolder(int dir_fd);
// A second name for a file (link()), which never replaces one that is there.
bool LinkFile(const std::filesystem::path& from, const std::filesystem::path& to);

// What lstat() tells of a name, not following a link.
struct FileStatus {
  bool regular = false;
  int64_t modified_s = 0;
  int64_t modified_ns = 0;
};
bool StatusNoFollow(const std::filesystem::path& path, FileStatus& status);

// The process's number.
int ProcessId();

// fopen() of a UTF-8 path.
std::FILE* OpenStream(const std::string& path, const char* mode);

// The file's data on the disk (fdatasync), and its data with its size and times (fsync).
bool SyncFileData(int fd);
bool SyncFile(int fd);

// The exclusive lock on the whole file that every writer of it takes: without waiting when
// `wait` is false (false with errno EWOULDBLOCK when another holds it), else until it is had.
// A file system without locks says so by another errno.
bool LockFile(int fd, bool wait);
// The shared lock of a reader, without waiting; false with errno EWOULDBLOCK while a writer
// holds the exclusive one.
bool TryLockShared(int fd);

// Cuts the file at `size`.
bool TruncateFile(int fd, int64_t size);
// lseek(); -1 on an error.
int64_t SeekFile(int fd, int64_t offset, int whence);
// Reads up to `size` bytes at `offset` (pread); where the system has no such call the file's
// offset moves, which only a descriptor opened for appending may meet.
ssize_t ReadFileAt(int fd, void* data, size_t size, int64_t offset);
// The file's size, or -1.
int64_t FileSize(int fd);

// Whether `path` names, without following a link, the file open as `fd`, so that a file is
// removed only while it is the one this program made.
bool NamesOpenFile(int fd, const std::string& path);
// unlink() of a UTF-8 path.
bool RemoveFileNamed(const std::string& path);

}  // namespace kotir
