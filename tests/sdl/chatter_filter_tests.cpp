// While the filter lives, only the port's own lines reach standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "devices/sdl/chatter_filter.h"
#include "support/temp_dir.h"

namespace kotir {
namespace {

using testing::ReadFileText;
using testing::TempDir;

// Swaps descriptor 2 for a file, writes lines before, during and after a filter's life, then
// compares the whole file. Text goes in both by direct writes, which bypass stdio's buffer, and
// through stdio. The real descriptor is duplicated first and put back before the comparison, so a
// failure's report doesn't land in the file.
void Say(const char* text) { ASSERT_GT(write(STDERR_FILENO, text, strlen(text)), 0); }

TEST(ChatterFilter, PassesThePortsLinesAndDropsTheLibrariesOnes) {
  TempDir dir;
  const std::string path = (dir / "stderr").string();
  std::fflush(stderr);
  const int real_stderr = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  close(file);
  Say("before\n");
  {
    const ChatterFilter filter;
    Say("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n");
    Say("kotir: no sound (ALSA: Couldn't open audio device)\n");
    std::fprintf(stderr, "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n");
    Say("  kotir: not at the start of its line\n");
    // No newline ends this line, yet the file must show one, or "after" would run on from it.
    Say("kotir: the last, unfinished");
  }
  Say("after\n");
  std::fflush(stderr);
  dup2(real_stderr, STDERR_FILENO);
  close(real_stderr);
  EXPECT_EQ(ReadFileText(path),
            "before\n"
            "kotir: no sound (ALSA: Couldn't open audio device)\n"
            "kotir: the last, unfinished\n"
            "after\n");
}

}  // namespace
}  // namespace kotir
