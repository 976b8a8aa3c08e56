// The console services: the two-byte key protocol, Ctrl-Break through the exit chain, the
// speaker's floor and line input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/kits/exit_chain.h"
#include "machine/seam/console.h"
#include "machine/seam/platform.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;
using testing::TestDevice;

// The tests script a TestDevice with keys, breaks or input lines, and RunOnDevice then runs a
// lambda against it, with Con() as the console under test. RunOnDevice returns the program's exit
// code. A break or a Halt leaves the lambda early, so results go into captured variables and the
// checks stand after the run. QuietDevice adds a log of calls in order, for the tests on polls the
// console may answer by itself.
TEST(ConsoleKeys, ExtendedKeyReadsAsZeroThenScanCodeLeftWaiting) {
  TestDevice device;
  device.Type("a");
  device.Extended(scan::F2);
  device.Type("b");
  std::vector<int> bytes;
  RunOnDevice(device, [&bytes] {
    for (int i = 0; i < 4; ++i) bytes.push_back(Con().ReadKey());
  });
  EXPECT_EQ(bytes, (std::vector<int>{'a', 0, scan::F2, 'b'}));
}

TEST(ConsoleKeys, KeyPressedSeesAWaitingScanCodeAndConsumesNothing) {
  TestDevice device;
  device.Extended(scan::Up);
  std::vector<int> seen;
  RunOnDevice(device, [&seen] {
    seen.push_back(Con().ReadKey());
    seen.push_back(Con().KeyPressed());
    seen.push_back(Con().KeyPressed());
    seen.push_back(Con().ReadKey());
    seen.push_back(Con().keys_read());
  });
  // The extended key counts as two reads, one for the 0 and one for the scan code.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, scan::Up, 2}));
  EXPECT_EQ(device.polls, 2);
}

TEST(ConsoleKeys, IdlePollsFindNothingUntilTheKeyComes) {
  TestDevice device;
  device.idle_polls_before_each_key = 3;
  device.Type("x");
  // Starts at 1 to count the call that finds the key, which the loop body does not reach: three
  // idle calls take it from 1 to 4.
  int polls = 1;
  int key = 0;
  RunOnDevice(device, [&] {
    while (!Con().KeyPressed()) ++polls;
    key = Con().ReadKey();
  });
  EXPECT_EQ(polls, 4);
  EXPECT_EQ(key, 'x');
}

// Lets the console answer `grant` polls after each of its own, and notes its calls in order.
class QuietDevice : public TestDevice {
 public:
  uint32_t grant = 5;
  std::vector<std::string> calls;

  void PollKeys(KeySink& queue) override {
    calls.emplace_back("poll");
    TestDevice::PollKeys(queue);
  }
  std::vector<uint32_t> asked;  // the polls wanted at each QuietPolls
  uint32_t QuietPolls(uint32_t wanted) override {
    asked.push_back(wanted);
    return grant;
  }
  void QuietPollsTaken(uint32_t polls) override {
    calls.push_back("quiet " + std::to_string(polls));
  }
  void Delay(uint32_t delay_ms) override {
    calls.emplace_back("delay");
    TestDevice::Delay(delay_ms);
  }
  void SetSpeaker(uint16_t freq_hz) override {
    calls.emplace_back("speaker");
    TestDevice::SetSpeaker(freq_hz);
  }
  void ClearText() override { calls.emplace_back("clear"); }
  void BeforeKeyRead(int keys_read) override {
    calls.emplace_back("read");
    TestDevice::BeforeKeyRead(keys_read);
  }
};

TEST(ConsoleKeys, PollsTheDeviceLetsGoAreAnsweredWithoutItAndToldBeforeItsNextCall) {
  QuietDevice device;
  // Keeps the key away through all seven KeyPressed calls, so it is left for the closing ReadKey.
  device.idle_polls_before_each_key = 100;
  device.Type("x");
  std::vector<int> seen;
  RunOnDevice(device, [&seen] {
    for (int i = 0; i < 3; ++i) seen.push_back(Con().KeyPressed());
    ActiveDevice().ClearText();  // the platform's own way to the device
    for (int i = 0; i < 2; ++i) seen.push_back(Con().KeyPressed());
    Con().Delay(10);
    seen.push_back(Con().KeyPressed());
    Con().Sound(440);  // ends what was let go, though none of it was taken
    seen.push_back(Con().KeyPressed());
    seen.push_back(Con().ReadKey());
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 'x'}));
  // The first KeyPressed polls and the next two use the grant, hence "quiet 2" before "clear". The
  // call then polls anew, and one more gives "quiet 1" before "delay". Nothing was taken before
  // "speaker", so no count of 0 is reported.
  EXPECT_EQ(device.calls, (std::vector<std::string>{"poll", "quiet 2", "clear", "poll", "quiet 1",
                                                    "delay", "poll", "speaker", "poll", "read"}));
}

TEST(ConsoleKeys, TheDeviceLearnsHowManyPollsTheGameWouldTakeAtOnce) {
  QuietDevice device;
  device.grant = 3;
  device.idle_polls_before_each_key = 100;
  device.Type("x");
  std::vector<uint32_t> taken;
  RunOnDevice(device, [&taken] {
    Con().KeyPressed();
    taken.push_back(Con().TakeQuietPolls(7));  // the device grants 3 of the 7
    taken.push_back(Con().TakeQuietPolls(7));  // none left, and the device not asked again
    Con().KeyPressed();
    Con().KeyPressed();  // one at a time: the device cannot know more
    Con().KeyPressed();
    Con().Delay(5);  // what was let go ends here, unasked
    taken.push_back(Con().TakeQuietPolls(7));
  });
  EXPECT_EQ(taken, (std::vector<uint32_t>{3, 0, 0}));
  EXPECT_EQ(device.asked, (std::vector<uint32_t>{7, Device::kPollsOneByOne}));
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"poll", "quiet 3", "poll", "quiet 2", "delay"}));
}

TEST(ConsoleKeys, NoPollIsLetGoWhileAKeyWaits) {
  QuietDevice device;
  device.Type("ab");
  std::vector<int> seen;
  RunOnDevice(device, [&seen] {
    for (int i = 0; i < 2; ++i) {
      seen.push_back(Con().KeyPressed());
      seen.push_back(Con().KeyPressed());
      seen.push_back(Con().ReadKey());
    }
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 'a', 1, 1, 'b'}));
  // One poll for each KeyPressed: despite the grant, the second call of each pair still goes to
  // the device.
  EXPECT_EQ(device.polls, 4);
}

// Exit handlers take nothing, so they report on the console: the test device keeps its text.
void Outer() { Con().WriteLine("outer"); }
// Installed over Outer: hands the chain back to it.
void Inner() {
  Con().WriteLine("inner");
  ExitProc = Outer;
}

TEST(ConsoleBreak, CtrlBreakEndsAtTheNextReadKeyWith255AndRunsTheChain) {
  TestDevice device;
  device.Type("1");
  device.Break();
  device.Type("2");
  std::vector<int> seen;
  const int code = RunOnDevice(device, [&seen] {
    ExitProc = Inner;
    seen.push_back(Con().ReadKey());
    while (!Con().KeyPressed()) {
    }
    seen.push_back(-1);  // the break is waiting: KeyPressed said so
    // ReadKey does not return here, so neither the typed 2 nor the -2 reaches the list.
    seen.push_back(Con().ReadKey());
    seen.push_back(-2);  // never reached
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(device.finish_code, 255);
  EXPECT_EQ(seen, (std::vector<int>{'1', -1}));
  EXPECT_EQ(device.text, "inner\nouter\n");
  // Outer sets no successor and its text appears once, so a handler is off the chain by the time
  // the run ends.
  EXPECT_EQ(ExitProc, nullptr);
}

TEST(ConsoleBreak, EveryEndRunsTheChain) {
  for (int exit_code : {0, 1, 255}) {
    TestDevice device;
    const int code = RunOnDevice(device, [exit_code] {
      ExitProc = Outer;
      // With 0 the lambda simply returns, which covers the ordinary end beside the two halts.
      if (exit_code != 0) Halt(exit_code);
    });
    EXPECT_EQ(code, exit_code);
    EXPECT_EQ(device.text, "outer\n") << exit_code;
  }
}

TEST(ConsoleSpeaker, TonesBelow19HzAreIgnoredAndDelaysAdvanceTheClock) {
  TestDevice device;
  RunOnDevice(device, [] {
    Con().Sound(18);
    Con().Sound(19);
    Con().Delay(9);
    Con().NoSound();
    Con().Delay(0);
  });
  // Sound(18) leaves no entry. The size is asserted because the lines below index both elements.
  ASSERT_EQ(device.speaker.size(), 2u);
  EXPECT_EQ(device.speaker[0].freq_hz, 19);
  EXPECT_EQ(device.speaker[0].frame, 0u);
  EXPECT_EQ(device.speaker[1].freq_hz, 0);
  // The clock runs at 48 frames a millisecond, so Delay(9) puts the silence at frame 432, and
  // Delay(0) adds nothing.
  EXPECT_EQ(device.speaker[1].frame, 9u * 48);
  EXPECT_EQ(device.clock_frames, 9u * 48);
}

TEST(ConsoleLines, LineInputDropsAWaitingScanCodeAndConvertsToCp866) {
  TestDevice device;
  device.Extended(scan::F10);
  device.Type("z");
  device.input_lines.push_back("C:\\Путь");
  std::vector<int> bytes;
  std::string line;
  RunOnDevice(device, [&] {
    bytes.push_back(Con().ReadKey());  // 0 of F10; its scan code waits
    line = Con().ReadLine(255);
    bytes.push_back(Con().ReadKey());
    Con().WriteLine("\x8f\xe3\xe2\xec");  // "Путь" in CP866
  });
  // Had ReadLine kept the scan code, the second byte would be that of F10 and not the z typed
  // after it.
  EXPECT_EQ(bytes, (std::vector<int>{0, 'z'}));
  EXPECT_EQ(line, "C:\\\x8f\xe3\xe2\xec");
  EXPECT_EQ(device.text, "Путь\n");
}

TEST(ConsoleLines, LineInputIsCutAndEndOfInputActsAsCtrlBreak) {
  TestDevice device;
  device.input_lines.push_back("abcdef");
  std::string line;
  const int code = RunOnDevice(device, [&line] {
    line = Con().ReadLine(3);
    // The cut-off "def" is not kept for this call: it finds no line left and ends the program.
    Con().ReadLine(3);
  });
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(code, 255);
}

}  // namespace
}  // namespace kotir
