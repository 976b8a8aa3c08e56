// Standard error set aside in an anonymous memory file, and sifted when it is put back.
#include "devices/sdl/chatter_filter.h"

#include <fcntl.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/files/file_calls.h"
#include "base/files/new_file.h"

namespace kotir {

namespace {

// More than any library says at start-up; what lies beyond is dropped unread.
constexpr size_t kMaxAsideBytes = 1 << 20;
constexpr std::string_view kOwnPrefix = "kotir:";

}  // namespace

ChatterFilter::ChatterFilter() {
#ifdef _WIN32
  // Windows' audio and video drivers say nothing on standard error: nothing to set aside.
  return;
#endif
  std::fflush(stderr);
#ifndef _WIN32
  aside_ = memfd_create("kotir-stderr", MFD_CLOEXEC);
#endif
  if (aside_ < 0) return;
#ifndef _WIN32
  saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
#endif
  if (saved_stderr_ < 0 || dup2(aside_, STDERR_FILENO) < 0) {
    if (saved_stderr_ >= 0) close(saved_stderr_);
    saved_stderr_ = -1;
    close(aside_);
    aside_ = -1;
  }
}

ChatterFilter::~ChatterFilter() {
  if (saved_stderr_ < 0) return;
  std::fflush(stderr);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stderr_);
  std::string text;
  const int64_t size = SeekFile(aside_, 0, SEEK_END);
  if (size > 0) {
    text.resize(std::min(static_cast<size_t>(size), kMaxAsideBytes));
    const ssize_t got = ReadFileAt(aside_, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  close(aside_);
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = end == std::string_view::npos ? rest : rest.substr(0, end + 1);
    rest.remove_prefix(line.size());
    if (line.starts_with(kOwnPrefix)) {
      // Where standard error itself fails there is nowhere left to say so.
      WriteAll(STDERR_FILENO, line);
      if (!line.ends_with('\n')) WriteAll(STDERR_FILENO, "\n");
    }
  }
}

}  // namespace kotir
