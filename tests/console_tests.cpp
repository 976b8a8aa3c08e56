// The console services: the two-byte key protocol, Ctrl-Break through the exit chain, the
// speaker's floor and line input.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/platform.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::TestDevice;

TestDevice* g_device = nullptr;
std::vector<int> g_bytes;

int RunOn(TestDevice& device, void (*routine)()) {
  g_device = &device;
  g_bytes.clear();
  return RunProgram(device, routine);
}

TEST(ConsoleKeys, ExtendedKeyReadsAsZeroThenScanCodeLeftWaiting) {
  TestDevice device;
  device.Type("a");
  device.Extended(scan::F2);
  device.Type("b");
  RunOn(
      device, +[] {
        for (int i = 0; i < 4; ++i) g_bytes.push_back(Con().ReadKey());
      });
  EXPECT_EQ(g_bytes, (std::vector<int>{'a', 0, scan::F2, 'b'}));
}

TEST(ConsoleKeys, KeyPressedSeesAWaitingScanCodeAndConsumesNothing) {
  TestDevice device;
  device.Extended(scan::Up);
  RunOn(
      device, +[] {
        g_bytes.push_back(Con().ReadKey());
        g_bytes.push_back(Con().KeyPressed());
        g_bytes.push_back(Con().KeyPressed());
        g_bytes.push_back(Con().ReadKey());
        g_bytes.push_back(Con().keys_read());
      });
  EXPECT_EQ(g_bytes, (std::vector<int>{0, 1, 1, scan::Up, 2}));
  EXPECT_EQ(device.polls, 2);
}

TEST(ConsoleKeys, IdlePollsFindNothingUntilTheKeyComes) {
  TestDevice device;
  device.idle_polls_before_each_key = 3;
  device.Type("x");
  RunOn(
      device, +[] {
        int polls = 1;
        while (!Con().KeyPressed()) ++polls;
        g_bytes.push_back(polls);
        g_bytes.push_back(Con().ReadKey());
      });
  EXPECT_EQ(g_bytes, (std::vector<int>{4, 'x'}));
}

int g_chain_runs = 0;
ExitHandler g_saved = nullptr;
void Outer() { ++g_chain_runs; }
void Inner() {
  ++g_chain_runs;
  ExitProc = g_saved;  // hands the chain back
}

TEST(ConsoleBreak, CtrlBreakEndsAtTheNextReadKeyWith255AndRunsTheChain) {
  TestDevice device;
  device.Type("1");
  device.Break();
  device.Type("2");
  g_chain_runs = 0;
  const int code = RunOn(
      device, +[] {
        ExitProc = Outer;
        g_saved = ExitProc;
        ExitProc = Inner;
        g_bytes.push_back(Con().ReadKey());
        while (!Con().KeyPressed()) {
        }
        g_bytes.push_back(-1);  // the break is waiting: KeyPressed said so
        g_bytes.push_back(Con().ReadKey());
        g_bytes.push_back(-2);  // never reached
      });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(device.finish_code, 255);
  EXPECT_EQ(g_bytes, (std::vector<int>{'1', -1}));
  EXPECT_EQ(g_chain_runs, 2);
  EXPECT_EQ(ExitProc, nullptr);
}

TEST(ConsoleBreak, EveryEndRunsTheChain) {
  for (int exit_code : {0, 1, 255}) {
    TestDevice device;
    g_chain_runs = 0;
    static int wanted;
    wanted = exit_code;
    const int code = RunOn(
        device, +[] {
          ExitProc = Outer;
          if (wanted != 0) Halt(wanted);
        });
    EXPECT_EQ(code, exit_code);
    EXPECT_EQ(g_chain_runs, 1) << exit_code;
  }
}

TEST(ConsoleSpeaker, TonesBelow19HzAreIgnoredAndDelaysAdvanceTheClock) {
  TestDevice device;
  RunOn(
      device, +[] {
        Con().Sound(18);
        Con().Sound(19);
        Con().Delay(9);
        Con().NoSound();
        Con().Delay(0);
      });
  ASSERT_EQ(device.speaker.size(), 2u);
  EXPECT_EQ(device.speaker[0].freq_hz, 19);
  EXPECT_EQ(device.speaker[0].frame, 0u);
  EXPECT_EQ(device.speaker[1].freq_hz, 0);
  EXPECT_EQ(device.speaker[1].frame, 9u * 48);
  EXPECT_EQ(device.clock_frames, 9u * 48);
}

std::string g_line;

TEST(ConsoleLines, LineInputDropsAWaitingScanCodeAndConvertsToCp866) {
  TestDevice device;
  device.Extended(scan::F10);
  device.Type("z");
  device.input_lines.push_back("C:\\Путь");
  RunOn(
      device, +[] {
        g_bytes.push_back(Con().ReadKey());  // 0 of F10; its scan code waits
        g_line = Con().ReadLine(255);
        g_bytes.push_back(Con().ReadKey());
        Con().WriteLine("\x8f\xe3\xe2\xec");  // "Путь" in CP866
      });
  EXPECT_EQ(g_bytes, (std::vector<int>{0, 'z'}));
  EXPECT_EQ(g_line, "C:\\\x8f\xe3\xe2\xec");
  EXPECT_EQ(device.text, "Путь\n");
}

TEST(ConsoleLines, LineInputIsCutAndEndOfInputActsAsCtrlBreak) {
  TestDevice device;
  device.input_lines.push_back("abcdef");
  const int code = RunOn(
      device, +[] {
        g_line = Con().ReadLine(3);
        Con().ReadLine(3);
      });
  EXPECT_EQ(g_line, "abc");
  EXPECT_EQ(code, 255);
}

}  // namespace
}  // namespace kotir
