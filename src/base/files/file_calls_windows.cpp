// The file calls on Windows: msvcrt's descriptors over Windows' handles, every path as UTF-16.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "base/files/file_calls.h"

namespace kotir {

namespace {

// msvcrt hands the handle out as an integer.
HANDLE HandleOf(int fd) {
  // For a descriptor it does not know, _get_osfhandle answers -1, the same value as
  // INVALID_HANDLE_VALUE.
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
}

// The lock is one byte far past any end of file: Windows' locks keep other handles from the
// bytes they cover, and this one must keep out only another writer that asks for it, as flock
// does.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Turns a Windows error into the errno that callers on both systems test: CreateFirstFreeFile, for
// one, goes on to the next name only at EEXIST. A code not listed becomes EIO.
void SetErrnoFrom(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_INVALID_NAME:
      errno = EINVAL;
      break;
    // LockFileEx reports a lock held by another this way when told not to wait, and callers of
    // LockFile and TryLockShared are promised EWOULDBLOCK for it.
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
    case ERROR_IO_PENDING:
      errno = EWOULDBLOCK;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

std::filesystem::path Utf8Path(std::string_view utf8) {
  // The char8_t string is what makes the path decode the bytes as UTF-8; plain chars would be read
  // in the system's code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

int OpenFile(const std::string& path, int flags, int mode) {
  // With AT_FDCWD, PathAt leaves the path as it is, so a full path and one from the current folder
  // both work.
  return OpenFileAt(AT_FDCWD, path, flags, mode);
}

namespace {

// The folder open as `dir_fd`, with `name` in it.
std::filesystem::path PathAt(int dir_fd, const std::string& name) {
  if (dir_fd == AT_FDCWD) return Utf8Path(name);
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    // On success the length leaves out the closing null; when the buffer is too small it is the
    // size needed, null included. A folder path of 300 characters first gives 301 against a buffer
    // of 260, which grows to 302; the second call gives 300, and the text is cut to that.
    const DWORD length = GetFinalPathNameByHandleW(HandleOf(dir_fd), folder.data(),
                                                   static_cast<DWORD>(folder.size()), 0);
    // The empty path means that the descriptor has no folder path to give; callers test for it
    // before using the result.
    if (length == 0) return {};
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length + 1);
  }
  return std::filesystem::path(folder) / Utf8Path(name);
}

DWORD AttributesOf(const std::filesystem::path& path) {
  // An empty path from PathAt reads as a name that is not there, so callers need only one test.
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

}  // namespace

int OpenFileAt(int dir_fd, const std::string& name, int flags, int mode) {
  const std::filesystem::path path = PathAt(dir_fd, name);
  // The comma sets errno first and then returns -1; the other early returns in this file work the
  // same way.
  if (path.empty()) return errno = EBADF, -1;
  const DWORD attributes = AttributesOf(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // The attributes are those of the link itself, since GetFileAttributesW does not follow it.
  // Junctions are reparse points too and are refused alike.
  if ((flags & O_NOFOLLOW) != 0 && exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // An exclusive creation finds the name taken, as on POSIX, so CreateFirstFreeFile tries the
    // next one; any other open gets ELOOP, which ErrorText puts into words.
    return errno = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 ? EEXIST : ELOOP, -1;
  }
  flags &= ~O_NOFOLLOW;
  // Only a read-only open takes this branch. A folder asked for with write access goes on to the
  // CreateFileW below, which lacks FILE_FLAG_BACKUP_SEMANTICS and so cannot open it.
  if ((flags & (O_WRONLY | O_RDWR)) == 0 && exists &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A folder's own handle, since msvcrt opens none; the calls relative to it name it by it.
    const HANDLE folder = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return SetErrnoFrom(GetLastError()), -1;
    // From here the descriptor owns the handle, and closing it closes both. If none could be made,
    // the handle is still this function's to close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(folder), _O_RDONLY);
    if (fd < 0) CloseHandle(folder);
    return fd;
  }
  // Windows' own call rather than msvcrt's, which shares no deletion: a file open here may be
  // removed by its name meanwhile, as on POSIX systems (a pending result taken into the log, a
  // recording that could not begin).
  const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
  // O_RDONLY is 0, so the access is compared as a whole value; a bit test could never find it.
  const DWORD desired = access == O_RDONLY   ? GENERIC_READ
                        : access == O_WRONLY ? GENERIC_WRITE
                                             : GENERIC_READ | GENERIC_WRITE;
  const bool create = (flags & O_CREAT) != 0;
  // The order of the cases matters: O_EXCL has to win over O_TRUNC, or an existing file would be
  // emptied instead of refused. O_WRONLY with O_CREAT and O_EXCL gives CREATE_NEW, whose failure
  // on a taken name becomes EEXIST.
  const DWORD disposition = create && (flags & O_EXCL) != 0    ? CREATE_NEW
                            : create && (flags & O_TRUNC) != 0 ? CREATE_ALWAYS
                            : create                           ? OPEN_ALWAYS
                            : (flags & O_TRUNC) != 0           ? TRUNCATE_EXISTING
                                                               : OPEN_EXISTING;
  // msvcrt knows only the owner's write bit of a mode.
  const DWORD attributes_made =
      (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE file =
      CreateFileW(path.c_str(), desired, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, attributes_made, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SetErrnoFrom(GetLastError()), -1;
  // O_APPEND has to be handed on, since the handle was opened without any append mode and the
  // descriptor moves to the end before each write. O_BINARY keeps "\n" from being written as
  // "\r\n".
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                 (flags & (O_APPEND | O_RDONLY | O_WRONLY | O_RDWR)) | O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

bool MakeFolderAt(int dir_fd, const std::string& name, int mode) {
  const std::filesystem::path path = PathAt(dir_fd, name);
  if (path.empty()) return errno = EBADF, false;
  return MakeFolder(path, mode);
}

bool IsLinkAt(int dir_fd, const std::string& name) {
  const DWORD attributes = AttributesOf(PathAt(dir_fd, name));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeFolder(const std::filesystem::path& path, int /*mode*/) {
  // A folder's access is its parent's on Windows: the profile's folders are the user's own.
  return _wmkdir(path.c_str()) == 0;
}

bool IsFolder(const std::filesystem::path& path) {
  const DWORD attributes = AttributesOf(path);
  // A link to a folder carries the directory attribute itself, so it counts as a folder although
  // it is not followed.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int OpenFolder(const std::filesystem::path& path) {
  // Being read-only, the open reaches the folder branch of OpenFileAt, which yields the descriptor
  // that PathAt can later turn back into a path.
  return OpenFileAt(AT_FDCWD, PathUtf8(path), O_RDONLY | O_DIRECTORY);
}

bool RenameAt(int dir_fd, const std::string& from, const std::string& to) {
  const std::filesystem::path from_path = PathAt(dir_fd, from), to_path = PathAt(dir_fd, to);
  if (from_path.empty() || to_path.empty()) return errno = EBADF, false;
  // Without the flag, a file already named `to` would make the move fail.
  if (MoveFileExW(from_path.c_str(), to_path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  SetErrnoFrom(GetLastError());
  return false;
}

bool RemoveAt(int dir_fd, const std::string& name) {
  const std::filesystem::path path = PathAt(dir_fd, name);
  // _wunlink sets errno itself, so no translation is needed here.
  return !path.empty() && _wunlink(path.c_str()) == 0;
}

bool SyncFolder(int /*dir_fd*/) { return true; }

bool LinkFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // CreateHardLinkW takes the new name first and the existing file second, the reverse of link().
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
  // Only a taken name gives EEXIST; every other failure becomes EPERM.
  errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EPERM;
  return false;
}

bool StatusNoFollow(const std::filesystem::path& path, FileStatus& status) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // A link is not regular even when it leads to a file, which matches lstat.
  status.regular =
      (data.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
  // 100 ns steps since 1601.
  const int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
  constexpr int64_t kTicksTo1970 = 116444736000000000;
  // Ten million ticks make a second, and the rest is scaled to nanoseconds: 15000000 ticks after
  // 1970 give 1 s and 5000000 * 100 = 500000000 ns.
  status.modified_s = (ticks - kTicksTo1970) / 10000000;
  status.modified_ns = (ticks - kTicksTo1970) % 10000000 * 100;
  return true;
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::FILE* OpenStream(const std::string& path, const char* mode) {
  const std::string_view narrow = mode;
  // Each char is widened by itself, which is enough for the ASCII letters of a mode.
  const std::wstring wide(narrow.begin(), narrow.end());
  return _wfopen(Utf8Path(path).c_str(), wide.c_str());
}

// FlushFileBuffers has no form for the data alone, so both calls do the full flush.
bool SyncFileData(int fd) { return SyncFile(fd); }

bool SyncFile(int fd) {
  if (FlushFileBuffers(HandleOf(fd))) return true;
  SetErrnoFrom(GetLastError());
  return false;
}

bool LockFile(int fd, bool wait) {
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  // Without the immediate flag LockFileEx waits, because OpenFileAt opens its handles for
  // synchronous use.
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(HandleOf(fd), flags, 0, 1, 0, &where)) return true;
  SetErrnoFrom(GetLastError());
  return false;
}

bool TryLockShared(int fd) {
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  // Leaving out LOCKFILE_EXCLUSIVE_LOCK makes the lock shared. It has to cover the same byte as
  // LockFile's, or readers and writers would not notice each other.
  if (LockFileEx(HandleOf(fd), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return true;
  SetErrnoFrom(GetLastError());
  return false;
}

// _chsize_s answers 0 on success and an error number otherwise.
bool TruncateFile(int fd, int64_t size) { return _chsize_s(fd, size) == 0; }

int64_t SeekFile(int fd, int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }

ssize_t ReadFileAt(int fd, void* data, size_t size, int64_t offset) {
  const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const int got = _read(fd, data, static_cast<unsigned>(size));
  // The offset is put back even when the read failed. Between the seeks another user of the same
  // descriptor would read or write at the wrong place, so calls on it must not overlap.
  _lseeki64(fd, was, SEEK_SET);
  return got;
}

int64_t FileSize(int fd) { return _filelengthi64(fd); }

bool NamesOpenFile(int fd, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (!GetFileInformationByHandle(HandleOf(fd), &held)) return false;
  // Access 0 is enough to ask for the file's identity, and FILE_FLAG_OPEN_REPARSE_POINT opens a
  // link itself, so a link to the held file does not match.
  const HANDLE file =
      CreateFileW(Utf8Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(file, &named) != 0;
  CloseHandle(file);
  // The index is unique only within a volume, so the serial number has to match as well.
  return got && held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
}

bool RemoveFileNamed(const std::string& path) { return _wunlink(Utf8Path(path).c_str()) == 0; }

}  // namespace kotir
