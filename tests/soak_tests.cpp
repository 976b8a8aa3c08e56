// The random-key soak under the test command: 100,000 keys in 40 shards that run side by side,
// half of them careful games of hundreds of days, half wild games of any keys, with every
// invariant of the order book checked at every logged state. KOTIR_SOAK_SEED changes the
// seed; tools/soak.sh runs a longer soak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "soak/soak.h"

namespace kotir::soak {
namespace {

constexpr int kShardsPerStyle = 20;
constexpr uint64_t kKeysPerShard = 2500;
constexpr uint64_t kDefaultSeed = 20261224;

struct Shard {
  Style style;
  int index;
};

void PrintTo(const Shard& shard, std::ostream* os) {
  *os << (shard.style == Style::Careful ? "Careful" : "Wild") << "_" << shard.index;
}

uint64_t BaseSeed() {
  const char* text = std::getenv("KOTIR_SOAK_SEED");
  return text != nullptr ? std::strtoull(text, nullptr, 0) : kDefaultSeed;
}

class Soak : public ::testing::TestWithParam<Shard> {};

TEST_P(Soak, FindsNoFault) {
  const Shard shard = GetParam();
  SoakPlan plan;
  plan.style = shard.style;
  plan.keys = kKeysPerShard;
  plan.seed = BaseSeed() * 1000 + 2 * static_cast<uint64_t>(shard.index) +
              (shard.style == Style::Careful ? 0 : 1);
  const SoakFigures figures = RunSoak(plan);
  std::cout << "[soak] " << ::testing::PrintToString(shard) << " " << figures.Summary() << '\n';
  ::testing::Test::RecordProperty("figures", figures.Summary());

  std::string faults;
  for (const std::string& fault : figures.faults) faults += "\n  " + fault;
  EXPECT_EQ(figures.fault_count, 0u) << faults;
  EXPECT_EQ(figures.keys, kKeysPerShard);
  // The drivers do what they are for: careful games go on for hundreds of days, wild ones
  // end in every way there is.
  if (shard.style == Style::Careful) {
    EXPECT_GE(figures.longest_game_days, 150);
  } else {
    EXPECT_GE(figures.games, 5);
  }
}

std::vector<Shard> Shards() {
  std::vector<Shard> shards;
  for (Style style : {Style::Careful, Style::Wild}) {
    for (int i = 0; i < kShardsPerStyle; ++i) shards.push_back({style, i});
  }
  return shards;
}

INSTANTIATE_TEST_SUITE_P(Shards, Soak, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                           return ::testing::PrintToString(info.param);
                         });

}  // namespace
}  // namespace kotir::soak
