// The pace of the key polls on a simulated clock: the game's key loop as the trading screen
// runs it, a device that waits at its looks until a key comes or the polls are due, and keys
// typed at a given rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/keys/key_polls.h"
#include "machine/seam/console.h"

namespace kotir {
namespace {

using std::chrono::milliseconds;
using Time = KeyPolls::Time;

constexpr uint64_t kPollsPerLook = 8192;
constexpr Time kRun = kPollsPerLook * KeyPolls::kPollPeriod;  // one run of polls, 74 ms
constexpr uint64_t kPollsPerStep = 20000;                     // the ticker's

class Simulation {
 public:
  // The game answers each key in `answer` (a click and a drawing).
  explicit Simulation(Time answer = milliseconds(9)) : answer_(answer) {}

  // Keys arrive at these times from now on.
  void TypeAt(const std::vector<Time>& times) {
    for (const Time t : times) typed_.push_back(now_ + t);
  }

  // The trading screen's loop until the clock has passed `end`.
  void RunUntil(Time end) {
    while (now_ < end) Poll();
  }

  // One poll of the key loop, then the game's answer if a key is waiting.
  void Poll() {
    if (polls_.Poll(queue_)) {
      ++looks_;
      if (polls_.answering_key()) ++looks_after_keys_;
      const Time due = polls_.Look(now_);
      max_ahead_ = std::max(max_ahead_, due - now_);
      // The device waits until the polls are due; a key ends the wait early.
      if (!typed_.empty() && typed_.front() <= due) {
        now_ = std::max(now_, typed_.front());
        typed_.pop_front();
        polls_.arrived().push_back({0, 77});
      } else {
        now_ = std::max(now_, due);
      }
      polls_.Deliver(queue_);
    }
    if (polls_.polls() % kPollsPerStep == 0) steps_.push_back(now_);
    while (queue_.HasByte()) {
      queue_.ReadByte();
      if (queue_.HasByte()) queue_.ReadByte();
      answered_.push_back(now_);
      now_ += answer_;
    }
  }

  Time now() const { return now_; }
  const KeyPolls& polls() const { return polls_; }
  // When each ticker step was drawn.
  const std::vector<Time>& steps() const { return steps_; }
  // When the game read each key.
  const std::vector<Time>& answered() const { return answered_; }
  int looks() const { return looks_; }
  int looks_after_keys() const { return looks_after_keys_; }
  // The most the polls ran ahead of the clock at a look.
  Time max_ahead() const { return max_ahead_; }

 private:
  Time answer_;
  Time now_ = milliseconds(1000);
  KeyPolls polls_{kPollsPerLook};
  KeyQueue queue_;
  std::deque<Time> typed_;
  std::vector<Time> steps_;
  std::vector<Time> answered_;
  int looks_ = 0;
  int looks_after_keys_ = 0;
  Time max_ahead_{};
};

std::vector<Time> EveryFrom(Time first, Time gap, int count) {
  std::vector<Time> times;
  times.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) times.push_back(first + i * gap);
  return times;
}

TEST(KeyPollsTest, WithoutKeysThePollsKeepTheirPaceAndLookOncePerRun) {
  Simulation sim;
  sim.RunUntil(milliseconds(11000));
  // 10 s of polls at 9 us each, to within the run before the first look (which starts the
  // pace) and the one that has run when the clock passes the end.
  const double expected = 10.0 / 9e-6;
  EXPECT_NEAR(static_cast<double>(sim.polls().polls()), expected, 2 * kPollsPerLook);
  EXPECT_EQ(static_cast<uint64_t>(sim.looks()), sim.polls().polls() / kPollsPerLook);
  // The ticker steps 0.18 s apart, never closer than one run allows.
  for (size_t i = 1; i < sim.steps().size(); ++i) {
    const Time gap = sim.steps()[i] - sim.steps()[i - 1];
    EXPECT_GE(gap, milliseconds(180) - kRun) << "step " << i;
    EXPECT_LE(gap, milliseconds(180) + kRun) << "step " << i;
  }
}

struct Burst {
  const char* name;
  int keys;
  int gap_ms;
};

void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }

class KeyPollsBurstTest : public testing::TestWithParam<Burst> {};

// However fast the keys come, the game reads each at once, the polls never run ahead of the
// clock by more than one run, and the ticker neither races during the burst nor stands still
// after it.
TEST_P(KeyPollsBurstTest, EveryKeyIsReadAtOnceAndTheTickerKeepsItsPace) {
  const Burst burst = GetParam();
  const Time gap = milliseconds(burst.gap_ms);
  Simulation sim;
  sim.RunUntil(milliseconds(1500));
  const Time start = sim.now();
  const std::vector<Time> typed = EveryFrom(milliseconds(5), gap, burst.keys);
  sim.TypeAt(typed);
  const Time end = start + typed.back() + milliseconds(2000);
  sim.RunUntil(end);

  ASSERT_EQ(sim.answered().size(), typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    // Read when it came, or once the answer to the key before it is done.
    const Time came = start + typed[i];
    const Time free = i == 0 ? came : sim.answered()[i - 1] + milliseconds(9);
    EXPECT_EQ(sim.answered()[i], std::max(came, free)) << "key " << i;
  }
  EXPECT_LE(sim.max_ahead(), kRun + KeyPolls::kPollPeriod);

  // The ticker over the burst and the two seconds after it: a step every 0.18 s, and no gap
  // between two steps longer than 0.18 s and a run.
  std::vector<Time> steps;
  for (const Time t : sim.steps()) {
    if (t >= start) steps.push_back(t);
  }
  const double span_s = std::chrono::duration<double>(end - start).count();
  EXPECT_NEAR(static_cast<double>(steps.size()), span_s / 0.18, 1.5);
  for (size_t i = 1; i < steps.size(); ++i) {
    EXPECT_LE(steps[i] - steps[i - 1], milliseconds(180) + kRun) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Bursts, KeyPollsBurstTest,
                         testing::Values(Burst{"OneKey", 1, 33}, Burst{"KeyRepeat100Keys", 100, 33},
                                         Burst{"Typing60KeysAt70ms", 60, 70},
                                         Burst{"FasterThanTheClick20Keys", 20, 5}),
                         [](const testing::TestParamInfo<Burst>& info) {
                           return std::string(info.param.name);
                         });

TEST(KeyPollsTest, ThePollAfterAKeyLooksAgainAndAnswersIt) {
  KeyPolls polls(kPollsPerLook);
  KeyQueue queue;
  for (uint64_t i = 1; i < kPollsPerLook; ++i) ASSERT_FALSE(polls.Poll(queue)) << "poll " << i;
  ASSERT_TRUE(polls.Poll(queue));
  EXPECT_FALSE(polls.answering_key());
  polls.arrived().push_back({'5', 6});
  polls.Deliver(queue);
  EXPECT_TRUE(queue.HasByte());
  // What the game drew before this poll answers the key; the one after draws on the pace.
  EXPECT_TRUE(polls.Poll(queue));
  EXPECT_TRUE(polls.answering_key());
  EXPECT_FALSE(polls.Poll(queue));
  EXPECT_FALSE(polls.answering_key());
  // A key handed over at an ordinary poll (it came during a delay) is answered the same way.
  polls.arrived().push_back({'6', 7});
  EXPECT_FALSE(polls.Poll(queue));
  EXPECT_TRUE(polls.Poll(queue));
  EXPECT_TRUE(polls.answering_key());
  // The look after the key keeps the pace: it waits out the rest of the run.
  const Time now = milliseconds(500);
  const Time due = polls.Look(now);
  EXPECT_EQ(due, now);  // the first look starts the pace
  for (uint64_t i = 0; i < kPollsPerLook; ++i) polls.Poll(queue);
  EXPECT_EQ(polls.Look(now + milliseconds(10)), now + kRun);
  polls.arrived().push_back({'7', 8});
  polls.Deliver(queue);
  ASSERT_TRUE(polls.Poll(queue));
  EXPECT_EQ(polls.Look(now + milliseconds(20)), now + kRun + KeyPolls::kPollPeriod);
}

TEST(KeyPollsTest, APaceBehindByMoreThanTheSlackStartsAfresh) {
  KeyPolls polls(4);
  KeyQueue queue;
  const auto run = [&] {
    for (int i = 0; i < 4; ++i) polls.Poll(queue);
  };
  run();
  const Time start = milliseconds(100);
  EXPECT_EQ(polls.Look(start), start);
  run();
  // Behind by the slack or less: the polls are due at once and catch up.
  const Time due = start + 4 * KeyPolls::kPollPeriod;
  EXPECT_EQ(polls.Look(due + KeyPolls::kPaceSlack), due);
  run();
  // Further behind (the game drew or sounded meanwhile): no rush, the pace starts now.
  const Time late = due + KeyPolls::kPaceSlack + milliseconds(1);
  EXPECT_EQ(polls.Look(late), late);
  run();
  EXPECT_EQ(polls.Look(late), late + 4 * KeyPolls::kPollPeriod);
}

TEST(KeyPollsTest, SleepingBehindThePaceLooksAtOnceAndHandsWhatCameToTheNextLook) {
  KeyPolls polls(4);
  KeyQueue queue;
  for (int i = 0; i < 4; ++i) polls.Poll(queue);
  const Time start = milliseconds(100);
  ASSERT_EQ(polls.Look(start), start);
  polls.Poll(queue);
  // The next look, at poll 8, was due 20 ms ago: within the slack, so the pace holds.
  Time now = start + 4 * KeyPolls::kPollPeriod + milliseconds(20);
  std::vector<Time> waits;
  const auto key_there = [&](Time until) {
    waits.push_back(until);
    polls.arrived().push_back({'1', 2});
  };
  EXPECT_EQ(polls.SleepThrough(
                100, [&] { return now; }, key_there),
            2U);
  ASSERT_EQ(waits.size(), 1U);
  EXPECT_LT(waits[0], now);
  polls.Skip(2);
  EXPECT_TRUE(polls.HeldForNext());
  EXPECT_TRUE(polls.Poll(queue));
  EXPECT_TRUE(queue.HasByte());
  EXPECT_EQ(polls.polls(), 8U);
  // Behind by more than the slack: the pace starts afresh at the next look (poll 12), and the
  // sleep lasts until the poll after the 100 is due from there.
  waits.clear();
  now += milliseconds(50);
  const Time asleep = now;
  polls.Poll(queue);  // the poll after the key looks itself
  const auto nothing = [&](Time until) {
    waits.push_back(until);
    now = until;
  };
  EXPECT_EQ(polls.SleepThrough(
                100, [&] { return now; }, nothing),
            100U);
  EXPECT_EQ(waits, (std::vector<Time>{asleep + (110 - 12) * KeyPolls::kPollPeriod}));
}

TEST(KeyPollsTest, ArrivedKeysAndABreakAreHandedOverOnceInOrder) {
  KeyPolls polls(kPollsPerLook);
  KeyQueue queue;
  EXPECT_FALSE(polls.waiting());
  polls.arrived().push_back({'1', 2});
  polls.arrived().push_back({0, 77});
  polls.Break();
  EXPECT_TRUE(polls.waiting());
  polls.Poll(queue);
  EXPECT_FALSE(polls.waiting());
  EXPECT_EQ(polls.keys_handed(), 2u);
  EXPECT_TRUE(queue.break_requested());
  ASSERT_EQ(queue.waiting_keys(), 2u);
  EXPECT_EQ(queue.ReadByte(), '1');
  EXPECT_EQ(queue.ReadByte(), 0);
  EXPECT_EQ(queue.ReadByte(), 77);
  polls.Deliver(queue);
  EXPECT_FALSE(queue.HasByte());
  EXPECT_EQ(polls.keys_handed(), 2u);
  // The break is kept: the device's delays end at once from then on.
  EXPECT_TRUE(polls.break_seen());
}

// The window's two ways of waiting at the trading screen, on a simulated clock, played through
// the console as the game's key loop plays it: a device that waits at every look until the
// polls are due or a key comes, and one that lets the console answer the polls up to the
// ticker's next step while it sleeps until they are due. The second must give the game the
// very same polls: each key read at the same poll and time, the ticker's steps shown when due.
enum class Arrival { kKey, kBreak, kOther };

struct Arriving {
  Time at;
  Arrival what;
};

class PacedDevice final : public Device {
 public:
  PacedDevice(bool sleeps, const std::vector<Arriving>& arriving) : sleeps_(sleeps) {
    for (const Arriving& a : arriving) arriving_.push_back(a);
  }

  Time now{milliseconds(1000)};
  KeyPolls polls{kPollsPerLook};
  std::vector<Time> look_dues;  // where each look waited until

  void PollKeys(KeySink& keys) override {
    const bool waited = polls.HeldForNext();
    if (!polls.Poll(keys)) return;
    const Time due = polls.Look(now);
    look_dues.push_back(due);
    if (!waited) {
      do {
        WaitUntil(due);
      } while (now < due && !polls.waiting());
    }
    polls.Deliver(keys);
  }
  uint32_t QuietPolls(uint32_t wanted) override {
    if (!sleeps_ || wanted == kPollsOneByOne) return 0;
    return static_cast<uint32_t>(polls.SleepThrough(
        wanted, [this] { return now; }, [this](Time until) { WaitUntil(until); }));
  }
  void QuietPollsTaken(uint32_t taken) override { polls.Skip(taken); }
  void WaitKeys(KeySink& keys) override {
    for (;;) {
      polls.Deliver(keys);
      if (keys.Waiting()) return;
      WaitUntil(now + milliseconds(50));
    }
  }
  // Keys pressed meanwhile wait for the next poll.
  void Delay(uint32_t delay_ms) override {
    const Time end = now + milliseconds(delay_ms);
    while (now < end) WaitUntil(end);
  }

  void Attach(const Surface& /*surface*/) override {}
  void SetSpeaker(uint16_t /*freq_hz*/) override {}
  TimeOfDay ReadTimeOfDay() override { return {}; }
  bool HasDisplay() override { return true; }
  int OpenGraphics(const std::string& /*driver_path*/) override { return 0; }
  void SetVideoMode(VideoMode /*mode*/) override {}
  void WriteText(std::string_view /*utf8*/) override {}
  bool ReadLine(std::string& /*utf8*/) override { return false; }
  void ClearText() override {}

 private:
  // Until `until`, or the next arrival, which then reaches the device's events.
  void WaitUntil(Time until) {
    if (!arriving_.empty() && arriving_.front().at <= until) {
      now = std::max(now, arriving_.front().at);
      switch (arriving_.front().what) {
        case Arrival::kKey:
          polls.arrived().push_back({'5', 6});
          break;
        case Arrival::kBreak:
          polls.Break();
          break;
        case Arrival::kOther:
          break;
      }
      arriving_.pop_front();
      return;
    }
    now = std::max(now, until);
  }

  bool sleeps_;
  std::deque<Arriving> arriving_;
};

struct Seen {
  std::string what;  // "key", "step" or "break"
  uint64_t poll;
  Time at;  // when a key was read, a step shown
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
  *out << seen.what << " at poll " << seen.poll << ", "
       << std::chrono::duration<double, std::milli>(seen.at).count() << " ms";
}

// The trading screen's key loop (TradeDay) for `end` polls (or to a break): a step of the
// ticker drawn every 20000 of the loop's rounds, each key answered in `answer_ms` (its click).
std::vector<Seen> PlayTradingScreen(PacedDevice& device, uint64_t end, uint16_t answer_ms) {
  Console con(device);
  std::vector<Seen> seen;
  uint64_t polls = 0;
  int counter = 0;
  for (;;) {
    for (;;) {
      if (++counter == static_cast<int>(kPollsPerStep)) {
        counter = 1;
        // Drawn before the poll after it, and shown when that poll is due, or at once if late.
        seen.push_back({"step", polls + 1, std::max(device.now, device.polls.DueOf(polls + 1))});
      }
      ++polls;
      if (con.KeyPressed()) break;
      if (const int room = static_cast<int>(kPollsPerStep) - 1 - counter; room > 0) {
        const uint32_t taken = con.TakeQuietPolls(static_cast<uint32_t>(room));
        counter += static_cast<int>(taken);
        polls += taken;
      }
      if (polls >= end) return seen;
    }
    if (con.keys().break_requested()) {
      seen.push_back({"break", polls, device.now});
      return seen;
    }
    con.ReadKey();
    seen.push_back({"key", polls, device.now});
    con.Delay(answer_ms);
  }
}

// From the times of a run without keys: every look's due time and every step's.
struct Dues {
  std::vector<Time> looks;
  std::vector<Time> steps;
};

Dues DuesWithoutKeys(uint64_t end) {
  PacedDevice device(false, {});
  Dues dues;
  for (const Seen& seen : PlayTradingScreen(device, end, 9)) dues.steps.push_back(seen.at);
  dues.looks = device.look_dues;
  return dues;
}

struct Waiting {
  const char* name;
  // What arrives, from the dues of a run without keys.
  std::vector<Arriving> (*arriving)(const Dues& dues);
  uint16_t answer_ms = 9;
};

void PrintTo(const Waiting& waiting, std::ostream* out) { *out << waiting.name; }

std::vector<Arriving> Keys(Time first, Time gap, int count, Arrival what = Arrival::kKey) {
  std::vector<Arriving> arriving;
  for (const Time t : EveryFrom(first, gap, count)) arriving.push_back({t, what});
  return arriving;
}

const Waiting kWaitings[] = {
    {"AKeyEarlyInAGap", [](const Dues& d) { return Keys(d.steps[5] + milliseconds(20), {}, 1); }},
    {"AKeyLateInAGap", [](const Dues& d) { return Keys(d.steps[5] + milliseconds(175), {}, 1); }},
    {"AKeyExactlyAtAStep", [](const Dues& d) { return Keys(d.steps[6], {}, 1); }},
    {"AKeyExactlyAtALook", [](const Dues& d) { return Keys(d.looks[30], {}, 1); }},
    {"AKeyJustAfterALook",
     [](const Dues& d) { return Keys(d.looks[30] + std::chrono::nanoseconds(1), {}, 1); }},
    {"KeysInAGapEachAlone",
     [](const Dues& d) { return Keys(d.steps[4] + milliseconds(3), milliseconds(230), 6); }},
    {"ABurstAtKeyRepeat",
     [](const Dues& d) { return Keys(d.steps[4] + milliseconds(30), milliseconds(33), 40); }},
    {"KeysFasterThanTheClick",
     [](const Dues& d) { return Keys(d.steps[4] + milliseconds(30), milliseconds(5), 20); }},
    {"EventsThatAreNoKeysThenAKey",
     [](const Dues& d) {
       std::vector<Arriving> arriving =
           Keys(d.steps[3] + milliseconds(11), milliseconds(47), 9, Arrival::kOther);
       arriving.push_back({d.steps[7] + milliseconds(60), Arrival::kKey});
       return arriving;
     }},
    {"CtrlBreak",
     [](const Dues& d) { return Keys(d.steps[5] + milliseconds(90), {}, 1, Arrival::kBreak); }},
    {"KeysThenCtrlBreak",
     [](const Dues& d) {
       std::vector<Arriving> arriving = Keys(d.steps[3] + milliseconds(40), milliseconds(33), 5);
       arriving.push_back({d.steps[5] + milliseconds(10), Arrival::kBreak});
       return arriving;
     }},
    // An answer slower than the pace's slack starts the pace afresh; one a little slower than
    // the polls keeps it, behind.
    {"KeysWithASlowAnswer",
     [](const Dues& d) { return Keys(d.steps[4] + milliseconds(50), milliseconds(260), 4); }, 120},
    {"KeysWithAnAnswerWithinTheSlack",
     [](const Dues& d) { return Keys(d.steps[4] + milliseconds(50), milliseconds(70), 6); }, 30},
};

class SleepingTest : public testing::TestWithParam<Waiting> {};

TEST_P(SleepingTest, GivesTheGameTheSamePollsAsWakingAtEveryLook) {
  const auto end = static_cast<uint64_t>(std::chrono::seconds(3) / KeyPolls::kPollPeriod);
  const Dues dues = DuesWithoutKeys(end);
  ASSERT_GT(dues.steps.size(), 10U);
  ASSERT_GT(dues.looks.size(), 31U);
  const std::vector<Arriving> arriving = GetParam().arriving(dues);

  PacedDevice waking(false, arriving);
  const std::vector<Seen> expected = PlayTradingScreen(waking, end, GetParam().answer_ms);
  PacedDevice sleeping(true, arriving);
  const std::vector<Seen> seen = PlayTradingScreen(sleeping, end, GetParam().answer_ms);

  EXPECT_EQ(seen, expected);
  // Every key reached the game, up to a break, which ends it.
  size_t sent = 0;
  for (const Arriving& a : arriving) {
    if (a.what == Arrival::kBreak) return;
    if (a.what == Arrival::kKey) ++sent;
  }
  const auto reads = std::count_if(expected.begin(), expected.end(),
                                   [](const Seen& s) { return s.what == "key"; });
  EXPECT_EQ(static_cast<size_t>(reads), sent);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, SleepingTest, testing::ValuesIn(kWaitings),
                         [](const testing::TestParamInfo<Waiting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kotir
