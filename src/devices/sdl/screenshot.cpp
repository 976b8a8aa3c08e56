// Saving screenshots.
#include "devices/sdl/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"
#include "base/messages/messages.h"
#include "machine/image/png_writer.h"

namespace kotir {

namespace fs = std::filesystem;

namespace {

// Writes the surface as a PNG into a folder held open by descriptor: the file is created, and
// after a failure removed, relative to that descriptor rather than by path. Each step that fails
// turns into a Screenshot with a message, and the descriptors opened on the way are closed before
// returning.
constexpr const char* kFolder = "kotir";

// `error` is the errno of the failed call, 0 when it set none.
Screenshot Failed(const std::string& what, int error) {
  Screenshot shot;
  shot.error = error == 0 ? what : what + ": " + ErrorText(error);
  return shot;
}

}  // namespace

std::string ScreenshotName(const std::tm& when, int n) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "kotir-%Y%m%d-%H%M%S", &when);
  // Appended: a literal + string draws GCC 12's false -Wrestrict at -O3.
  std::string name = stamp;
  if (n != 0) {
    name += '-';
    name += std::to_string(n);
  }
  name += ".png";
  return name;
}

Screenshot SaveScreenshot(const fs::path& pictures, const std::tm& when, const Surface& surface) {
  fs::path folder = ".";
  int folder_fd = -1;
  if (pictures.empty()) {
    folder_fd = OpenFolder(".");
  } else {
    if (!MakeFolders(pictures, 0755))
      return Failed(Tr("cannot make %s", {pictures.string()}), errno);
    folder = pictures / kFolder;
    const int pictures_fd = OpenFolder(pictures);
    folder_fd = pictures_fd < 0 ? -1 : OpenOwnFolder(pictures_fd, kFolder, 0755);
    // Closing the parent folder may change errno, which the message below still needs.
    const int open_error = errno;
    if (pictures_fd >= 0) close(pictures_fd);
    errno = open_error;
  }
  if (folder_fd < 0) return Failed(Tr("cannot open the folder %s", {folder.string()}), errno);

  std::string name;
  const int fd = CreateFirstFreeFile(
      folder_fd, [&when](int n) { return ScreenshotName(when, n); }, name);
  if (fd < 0) {
    Screenshot failed = Failed(Tr("cannot make a new file in %s", {folder.string()}), errno);
    close(folder_fd);
    return failed;
  }
  // Cleared so that a failure that sets no errno is reported without a stale reason; Failed leaves
  // the reason out for 0.
  errno = 0;
  std::FILE* file = fdopen(fd, "wb");
  bool written = file != nullptr && WritePng(file, surface);
  int write_error = errno;
  if (file != nullptr) {
    // Buffered data may reach the disk only here, so a full disk can show up at the close. An
    // earlier write error keeps its own errno.
    if (std::fclose(file) != 0 && written) {
      written = false;
      write_error = errno;
    }
  } else {
    // Without a stream the descriptor is still ours to close; otherwise fclose has closed it.
    close(fd);
  }
  Screenshot shot;
  if (written) {
    shot.saved = true;
    shot.path = folder / name;
  } else {
    shot = Failed(Tr("cannot write %s", {(folder / name).string()}), write_error);
    // No half picture passes for a shot; the name is ours, made just now.
    RemoveAt(folder_fd, name);
  }
  close(folder_fd);
  return shot;
}

}  // namespace kotir
