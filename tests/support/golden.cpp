// Comparing a screenshot with its golden picture, and keeping the actual one when they differ.
#include "support/golden.h"

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <system_error>

#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace kotir::testing {

namespace fs = std::filesystem;

namespace {

// Written as a new file: whatever stood at the name, a link included, is removed, not followed.
std::string KeepActual(const fs::path& actual, const fs::path& kept) {
  std::error_code ec;
  // The error needs no check of its own: if the old file is still there, O_EXCL makes the open
  // below fail.
  fs::remove(kept, ec);
  const int fd = open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return "; the actual picture could not be written to " + kept.string();
  const std::string bytes = ReadFileText(actual);
  size_t done = 0;
  // write may take fewer bytes than asked, so each round goes on from done. An error leaves done
  // short of the size, which the check after close turns into the failure text.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != bytes.size()) return "; the actual picture could not be written to " + kept.string();
  return "; the actual picture is in " + kept.string();
}

}  // namespace

fs::path GoldenDir() { return fs::path(KOTIR_TESTS_DIR) / "golden"; }

::testing::AssertionResult MatchesGolden(const fs::path& actual, const std::string& name,
                                         const fs::path& golden_dir) {
  const fs::path golden_path = golden_dir / (name + ".png");
  const fs::path kept = golden_dir / (name + ".actual.png");
  const PngImage got = ReadPng(actual);
  // This return comes before any KeepActual, so an unreadable actual picture leaves an earlier
  // kept copy as it was.
  if (!got.ok()) return ::testing::AssertionFailure() << "no actual picture: " << got.error;
  const PngImage want = ReadPng(golden_path);
  if (!want.ok()) {
    return ::testing::AssertionFailure()
           << "no golden picture: " << want.error << KeepActual(actual, kept);
  }
  // The sizes must agree before the pixel loop, which takes its bounds from got and uses the same
  // coordinates in want.
  if (got.width != want.width || got.height != want.height) {
    return ::testing::AssertionFailure()
           << "the picture is " << got.width << " x " << got.height << ", the golden one "
           << want.width << " x " << want.height << KeepActual(actual, kept);
  }
  int differing = 0;
  std::ostringstream first;
  // The colour numbers serve the message only; the comparison is on RGB values. Two different
  // colours outside the palette both read as 255, so a listed pixel can show the same number
  // twice.
  const Picture got_colours = got.Colours(), want_colours = want.Colours();
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (got.at(x, y) == want.at(x, y)) continue;
      // All differing pixels are counted, but only the first five are listed, to keep the message
      // short.
      if (++differing <= 5) {
        first << " (" << x << "," << y << ") is colour " << int{got_colours.at(x, y)} << " not "
              << int{want_colours.at(x, y)} << ";";
      }
    }
  }
  if (differing == 0) {
    std::error_code ec;
    fs::remove(kept, ec);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << differing << " pixels differ from " << golden_path << ":"
                                       << first.str() << KeepActual(actual, kept);
}

}  // namespace kotir::testing
