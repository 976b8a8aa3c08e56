// The picture kit's file reading: what it refuses to open, and how much of a file it reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/formats/pcx_format.h"
#include "devices/headless/headless_device.h"
#include "machine/kits/pcx_kit.h"
#include "machine/kits/program_run.h"
#include "machine/seam/platform.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_device.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;

PcxPicture SmallPicture() {
  PcxPicture picture;
  picture.width = 8;
  picture.height = 2;
  picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
  for (size_t i = 0; i < picture.palette.size(); ++i) {
    picture.palette[i] = Rgb{static_cast<uint8_t>(4 * i), 8, 12};
  }
  return picture;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// What the kit's two file calls answered, with the screen checked untouched on a failure.
struct KitAnswers {
  int palette = 99, display = 99;
  bool screen_blank = false;
  bool operator==(const KitAnswers&) const = default;
};

void PrintTo(const KitAnswers& a, std::ostream* os) {
  *os << "palette " << a.palette << ", display " << a.display
      << (a.screen_blank ? ", screen blank" : ", screen drawn");
}

KitAnswers AskKit(const std::string& file) {
  KitAnswers answers;
  testing::TestDevice device;
  RunProgram(device, [&] {
    static uint8_t buffer[20000];
    static uint8_t palette[48];
    pcxSetBuffer(buffer, sizeof buffer);
    pcxSetDisplay(pcxVGA_12);
    pcxSetMode(pcxGraphics);
    answers.palette = pcxGetFilePalette(pcxVGA_12, file, palette);
    answers.display = pcxFileDisplay(file, 0, 0, 0);
    answers.screen_blank =
        std::all_of(Gfx().pixels(), Gfx().pixels() + size_t{kScreenWidth} * kScreenHeight,
                    [](uint8_t p) { return p == 0; });
  });
  return answers;
}

// Runs `ask` in a child that a hang cannot keep: after `timeout_s` SIGALRM ends it.
// Returns the answers encoded by `ask`, or -1 when the child did not end by itself.
int WithinSeconds(int timeout_s, const std::function<int()>& ask) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(static_cast<unsigned>(timeout_s));
    _exit(ask());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class PcxKitFiles : public ::testing::Test {
 protected:
  const testing::TempDir temp_{"kotir-pcx-kit"};
  const fs::path& dir_ = temp_.path();
};

TEST_F(PcxKitFiles, WhatIsNoRegularFileFailsToOpenAtOnce) {
  const fs::path picture = dir_ / "picture.pcx";
  WriteBytes(picture, EncodePcx(SmallPicture()));
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    KitAnswers answers;
  } kCases[] = {
      {"a FIFO nobody writes to",
       [](const fs::path& p) { mkfifo(p.c_str(), 0600); },
       {pcxErrOpen, pcxErrOpen, true}},
      {"a link to a FIFO",
       [&](const fs::path& p) { fs::create_symlink(dir_ / "fifo", p); },
       {pcxErrOpen, pcxErrOpen, true}},
      {"a link to an endless device",
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       {pcxErrOpen, pcxErrOpen, true}},
      {"a directory",
       [&](const fs::path& p) { fs::create_directory_symlink(dir_ / "folder", p); },
       {pcxErrOpen, pcxErrOpen, true}},
      {"a link to a picture",
       [&](const fs::path& p) { fs::create_symlink(picture, p); },
       {pcxSuccess, pcxSuccess, false}},
  };
  int n = 0;
  for (const auto& c : kCases) {
    const fs::path file = dir_ / ("Kotir" + std::to_string(++n) + ".PCX");
    c.make(file);
    // Each answer as one byte of the exit code: 0 for success, 1 for the file error.
    const int code = WithinSeconds(5, [&] {
      const KitAnswers got = AskKit(file.string());
      if (got == c.answers) return 0;
      return 1 + (got.palette != c.answers.palette) + 2 * (got.display != c.answers.display);
    });
    EXPECT_EQ(code, 0) << c.what << (code < 0 ? ": hung" : ": wrong answers or screen");
  }
}

TEST_F(PcxKitFiles, AFifoNamedLikeTheTitleHoldsUpNoProgram) {
  // The harness in a folder whose Kotir.PCX is a FIFO: the title reports the file error and
  // the game goes on to the end of its script.
  ASSERT_EQ(mkfifo((dir_ / "Kotir.PCX").c_str(), 0600), 0);
  const testing::ChildRun run =
      testing::RunChild({KOTIR_REPLAY, "--time", "10:20:30.40", "--keys", "Enter"}, dir_, "", 10);
  EXPECT_EQ(run.exit_code, kReplayStopExitCode) << "signal " << run.signal << ": " << run.err;
  EXPECT_NE(run.out.find("pcxGetFilePalette error: -1\npcxFileDisplay error: -1\n"),
            std::string::npos)
      << run.out;
}

// Bytes this process has read through read() and its kin so far.
uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

TEST_F(PcxKitFiles, ReadsTheHeaderFirstAndThenNoMoreThanItsSizesAllow) {
  if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io to count reads";
  constexpr uintmax_t kHugeFile = 16 << 20;
  std::vector<uint8_t> refused = EncodePcx(SmallPicture());
  refused[0] = 'G';
  const struct {
    const char* what;
    std::vector<uint8_t> start;
    KitAnswers answers;
  } kCases[] = {
      {"a small picture", EncodePcx(SmallPicture()), {pcxSuccess, pcxSuccess, false}},
      {"a refused header", refused, {pcxErrFormat, pcxErrFormat, true}},
  };
  for (const auto& c : kCases) {
    // The picture, then megabytes that no decoder would need.
    const fs::path file = dir_ / "Kotir.PCX";
    WriteBytes(file, c.start);
    fs::resize_file(file, kHugeFile);
    const uint64_t before = BytesRead();
    const KitAnswers answers = AskKit(file.string());
    const uint64_t read = BytesRead() - before;
    EXPECT_EQ(answers, c.answers) << c.what;
    EXPECT_LT(read, 4096u) << c.what << ": read " << read << " bytes of a " << kHugeFile
                           << "-byte file";
  }
}

}  // namespace
}  // namespace kotir
