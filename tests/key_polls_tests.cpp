// The pace of the key polls on a simulated clock: the game's key loop as the trading screen
// runs it, a device that waits at its looks until a key comes or the polls are due, and keys
// typed at a given rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/keys/key_polls.h"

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

}  // namespace
}  // namespace kotir
