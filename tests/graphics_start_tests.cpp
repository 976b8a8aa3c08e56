// Graphics start: the failure table, the driver-path prompt and its retries on a cleared
// screen, the seed and screen size, and the exit hook in the program's exit chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/prices.h"
#include "game/state/game_state.h"
#include "machine/kits/exit_chain.h"
#include "machine/kits/graphics.h"
#include "machine/seam/keyboard.h"
#include "machine/seam/platform.h"
#include "startup/graphics_start.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;
using testing::TestDevice;

const std::string kPrompt = "Enter full path to BGI driver or type <Ctrl-Break> to quit:\n";

// Fails with the missing driver file until it has been asked `failures` times.
class MissingDriverDevice : public TestDevice {
 public:
  int failures = 0;
  std::vector<std::string> paths;
  std::vector<int> clears_at_attempt;
  int OpenGraphics(const std::string& path) override {
    paths.push_back(path);
    clears_at_attempt.push_back(clears);
    TestDevice::OpenGraphics(path);
    return static_cast<int>(paths.size()) <= failures ? grFileNotFound : grOk;
  }
};

// An exit handler installed before graphics start, which must still run at the end; it
// reports on the console, since a handler takes nothing.
void EarlierHandler() {
  Con().WriteLine(GraphicsOpen() ? "earlier handler, graphics open"
                                 : "earlier handler, graphics closed");
}
const std::string kEarlierHandlerRan = "earlier handler, graphics closed\n";

struct Start {
  int exit_code = -1;
  bool returned = false;  // InitGraphics came back
};

// Runs graphics start in a fresh run on `device`, and `after` once it has returned.
Start StartGraphics(TestDevice& device, const std::function<void()>& after = {}) {
  Start start;
  start.exit_code = RunOnDevice(device, [&] {
    ExitProc = EarlierHandler;
    InitGraphics();
    start.returned = true;
    if (after) after();
  });
  return start;
}

TEST(InitGraphics, EveryErrorButAMissingDriverEndsWithCode1AfterItsMessage) {
  struct Case {
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-4, "Invalid device driver file (EGAVGA.BGI)"},
      {-5, "Not enough memory to load driver"},
      {-10, "Invalid graphics mode for selected driver"},
      {-18, "Invalid version"},
      {-15, "Graphics error (-15)"},
      {7, "Graphics error (7)"},
  };
  for (const Case& c : cases) {
    TestDevice device;
    device.open_graphics_result = c.code;
    device.input_lines = {"C:\\KOTIR"};
    const Start start = StartGraphics(device);
    EXPECT_EQ(start.exit_code, 1) << c.code;
    EXPECT_FALSE(start.returned) << c.code;
    // The hook hands the chain back: the earlier handler runs last.
    EXPECT_EQ(device.text, "Graphics error: " + c.message + "\n" + kEarlierHandlerRan) << c.code;
    EXPECT_EQ(device.open_graphics_calls, 1) << c.code;
    EXPECT_EQ(device.clears, 1) << c.code;
    EXPECT_EQ(device.input_lines.size(), 1u) << "no prompt for " << c.code;
    EXPECT_EQ(device.mode, VideoMode::Text) << c.code;
  }
}

TEST(InitGraphics, AMissingDriverAsksForItsDirectoryOnAClearedScreenUntilItIsFound) {
  for (int failures : {0, 1, 3}) {
    MissingDriverDevice device;
    device.failures = failures;
    device.time_of_day = {7, 8, 9, 10};
    device.input_lines = {"A:", "B:\\", "C:\\GAMES\\KOTIR", "unused"};
    const Start start = StartGraphics(device, [] {
      EXPECT_FALSE(Con().ConsoleDirectVideo);
      EXPECT_EQ(G.MaxX, 639);
      EXPECT_EQ(G.MaxY, 479);
      EXPECT_EQ(RandomSeed, (9u << 24) + (10u << 16) + (7u << 8) + 8u);
      EXPECT_TRUE(GraphicsOpen());
      EXPECT_EQ(ExitProc, &GraphExitHook);
      EXPECT_EQ(G.SavedExitProc, &EarlierHandler);
    });
    EXPECT_EQ(start.exit_code, 0) << failures;
    EXPECT_TRUE(start.returned) << failures;

    const std::vector<std::string> all_paths = {"", "A:", "B:\\", "C:\\GAMES\\KOTIR"};
    const std::vector<std::string> looked_for = {"EGAVGA.BGI", "A:\\EGAVGA.BGI", "B:\\EGAVGA.BGI"};
    std::string expected_text;
    for (int k = 0; k < failures; ++k) {
      expected_text += "Graphics error: Device driver file not found (" + looked_for[k] + ")\n";
      expected_text += kPrompt + "\n";
    }
    // The normal end: the hook closes graphics and hands the chain back.
    EXPECT_EQ(device.text, expected_text + kEarlierHandlerRan) << failures;
    EXPECT_EQ(device.paths,
              std::vector<std::string>(all_paths.begin(), all_paths.begin() + failures + 1))
        << failures;
    std::vector<int> clears_before(failures + 1);
    for (int k = 0; k <= failures; ++k) clears_before[k] = k + 1;
    EXPECT_EQ(device.clears_at_attempt, clears_before) << "ClrScr before each attempt";
    EXPECT_EQ(device.input_lines.size(), 4u - failures);
    EXPECT_EQ(device.mode, VideoMode::Text);
  }
}

TEST(InitGraphics, CtrlBreakAtThePromptEndsWith255ThroughTheHook) {
  MissingDriverDevice device;
  device.failures = 100;  // input ends at the first prompt, which reads as Ctrl-Break
  const Start start = StartGraphics(device);
  EXPECT_EQ(start.exit_code, 255);
  EXPECT_FALSE(start.returned);
  EXPECT_EQ(device.text, "Graphics error: Device driver file not found (EGAVGA.BGI)\n" + kPrompt +
                             kEarlierHandlerRan);
}

TEST(InitGraphics, ThePromptDiscardsAScanCodeLeftWaitingByTheTitle) {
  MissingDriverDevice device;
  device.failures = 1;
  device.input_lines = {"C:\\KOTIR"};
  device.Extended(scan::F2);
  device.Type("a");
  std::vector<int> bytes;
  RunOnDevice(device, [&bytes] {
    bytes.push_back(Con().ReadKey());  // the title's one-byte read
    InitGraphics();
    bytes.push_back(Con().ReadKey());
  });
  EXPECT_EQ(bytes, (std::vector<int>{0, 'a'}));
}

TEST(GraphExitHook, CtrlBreakDuringTheGameClosesGraphicsAndRunsTheEarlierHandler) {
  TestDevice device;
  device.Break();
  const Start start = StartGraphics(device, [] {
    ASSERT_TRUE(GraphicsOpen());
    Con().ReadKey();
  });
  EXPECT_EQ(start.exit_code, 255);
  EXPECT_EQ(device.text, kEarlierHandlerRan);
  EXPECT_EQ(device.mode_changes, (std::vector<VideoMode>{VideoMode::Graphics, VideoMode::Text}));
}

TEST(GraphExitHook, FindsGraphicsAlreadyClosedAfterTheResultsAndDoesNothingMore) {
  TestDevice device;
  const Start start = StartGraphics(device, [] {
    CloseGraph();
    Halt(0);
  });
  EXPECT_EQ(start.exit_code, 0);
  EXPECT_EQ(device.text, kEarlierHandlerRan);
  EXPECT_EQ(device.mode_changes, (std::vector<VideoMode>{VideoMode::Graphics, VideoMode::Text}));
}

TEST(GraphExitHook, PutsBackTheHandlerItReplaced) {
  RunOnDevice([] {
    G.SavedExitProc = &EarlierHandler;
    ExitProc = &GraphExitHook;
    GraphExitHook();
    EXPECT_EQ(ExitProc, &EarlierHandler);
    G.SavedExitProc = nullptr;
    GraphExitHook();
    EXPECT_EQ(ExitProc, nullptr);
  });
}

}  // namespace
}  // namespace kotir
