// The price model: the generator's exact values, the seed from the time of day, the clamped
// shock, and the quote with its ranges, rounding and percent changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/main_routine.h"
#include "game/prices.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "screen/displays.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::RunOnDevice;
using testing::TestDevice;

// Each seed is the last one times 134775813 plus 1, modulo 2^32, and the value is the new seed
// divided by 2^32: seed 0 goes to 1 and gives 1 / 4294967296 = 2.328e-10. A 32-bit integer over a
// power of two is exact in a double, so the values can be compared with EXPECT_EQ.
TEST(RandomGenerator, SeedZeroGivesTheKnownSeedsAndValues) {
  RandomSeed = 0;
  const std::vector<uint32_t> seeds = {1, 134775814, 3698175007};
  const std::vector<double> values = {2.3283064365386963e-10, 0.031379939522594213,
                                      0.8610484672244638};
  for (size_t k = 0; k < seeds.size(); ++k) {
    const double value = Random();
    EXPECT_EQ(RandomSeed, seeds[k]) << "draw " << k + 1;
    EXPECT_EQ(value, values[k]) << "draw " << k + 1;
  }
}

TEST(NormalShock, FirstShockFromSeedZeroIsClampedToMinusOne) {
  RandomSeed = 0;
  double sum = 0;
  for (int k = 0; k < 12; ++k) sum += Random();
  // 3.8748 less 6 is -2.1252, well below the lower bound, so the shock expected next is exactly
  // -1.
  EXPECT_EQ(sum, 3.8747901446186006);
  RandomSeed = 0;
  EXPECT_EQ(NormalShock(), -1.0);
  // Exactly twelve draws were taken.
  RandomSeed = 0;
  for (int k = 0; k < 12; ++k) Random();
  const uint32_t after_twelve = RandomSeed;
  RandomSeed = 0;
  NormalShock();
  EXPECT_EQ(RandomSeed, after_twelve);
}

TEST(NormalShock, UnclampedShockIsTheSumLessSixAndBoundsAreHitAboutASixthEach) {
  RandomSeed = 12345;
  int at_minus_one = 0, at_plus_one = 0, inside = 0;
  constexpr int kDraws = 20000;
  for (int n = 0; n < kDraws; ++n) {
    const uint32_t seed = RandomSeed;
    double sum = 0;
    for (int k = 0; k < 12; ++k) sum += Random();
    // Rewinds the generator so that NormalShock takes the same twelve draws as the sum above. The
    // draws are multiples of 2^-32 and add up to less than 12, so the sum is exact and an
    // unclamped shock must equal it less 6 to the last bit.
    RandomSeed = seed;
    const double x = NormalShock();
    ASSERT_GE(x, -1.0);
    ASSERT_LE(x, 1.0);
    if (x == -1.0) {
      ++at_minus_one;
      EXPECT_LE(sum - 6, -1.0);
    } else if (x == 1.0) {
      ++at_plus_one;
      EXPECT_GE(sum - 6, 1.0);
    } else {
      ++inside;
      EXPECT_EQ(x, sum - 6);
    }
  }
  // Each bound takes about 0.1607 of the draws.
  EXPECT_NEAR(at_minus_one / double{kDraws}, 0.1607, 0.015);
  // With 20000 draws the standard error of a share is about 0.0026, so 0.015 leaves wide room
  // while still catching a wrong clamp or a wrong number of draws.
  EXPECT_NEAR(at_plus_one / double{kDraws}, 0.1607, 0.015);
  EXPECT_GT(inside, kDraws / 2);
}

TEST(Randomize, SeedIsSecondHundredthsHourMinuteBytes) {
  struct Case {
    TimeOfDay time;
    uint32_t seed;
  };
  // Times are hour, minute, second, hundredths, while the seed packs second, hundredths, hour,
  // minute from the top byte down: 23:59:59.99 gives 3B, 63, 17, 3B. The last case has four
  // different bytes, so any swap shows.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, 0},
      {{12, 34, 56, 78}, (56u << 24) | (78u << 16) | (12u << 8) | 34u},
      {{23, 59, 59, 99}, 0x3B63173Bu},
      {{1, 2, 3, 4}, 0x03040102u},
  };
  for (const Case& c : cases) {
    TestDevice device;
    device.time_of_day = c.time;
    uint32_t seed = 0;
    RunOnDevice(device, [&seed] {
      // A leftover seed that no case expects: without it, midnight's seed of 0 could pass even if
      // Randomize stored nothing.
      RandomSeed = 0xDEADBEEF;
      Randomize();
      seed = RandomSeed;
    });
    EXPECT_EQ(seed, c.seed) << c.time.hour << ":" << c.time.minute << ":" << c.time.second << "."
                            << c.time.hundredths;
  }
}

// The percent cell of a company as the screen shows it: four character cells.
using CellImage = std::vector<uint8_t>;

// Reads 32 by 8 pixels at a place taken from G, so the layout must be set up before the call.
CellImage PercentCell(const Surface& s, int company) {
  CellImage cell;
  const int x = G.ColumnX[company] + 10, y = G.BidRowY - 38;
  for (int row = y; row < y + 8; ++row) {
    for (int col = x; col < x + 32; ++col) cell.push_back(s.pixel(col, row));
  }
  return cell;
}

// One quote on a fresh device, with the screen size and layout that the displays need.
struct Quote {
  Array1<double, 4> shock, bid, ask, prev_bid;
  CellImage company_one_percent;
};

void StartOfRun() {
  G.MaxX = 639;  // as graphics start leaves them
  G.MaxY = 479;
  InitLayout();
}

// Day 0's quote from `seed` in a fresh run.
Quote QuoteFrom(uint32_t seed, const Array1<double, 4>& prev_bid = GameState::BasePrice) {
  Quote quote;
  RunOnDevice([&] {
    StartOfRun();
    G.Day = 0;
    G.PrevBid = prev_bid;
    RandomSeed = seed;
    UpdatePrices();
    // Copied after UpdatePrices, so prev_bid holds what the quote left there, not the argument
    // passed in.
    quote = {G.Shock, G.BidPrice, G.AskPrice, G.PrevBid, PercentCell(Gfx(), 1)};
  });
  return quote;
}

// Company 1's base price is 39: (-1 * 0.5 + 1) * 39 = 19.5 rounds to a bid of 20, and 1.1 times
// that is an ask of 22.
TEST(UpdatePrices, FromSeedZeroCompanyOneGetsShockMinusOneBid20Ask22) {
  const Quote q = QuoteFrom(0);
  EXPECT_EQ(q.shock[1], -1.0);
  EXPECT_EQ(q.bid[1], 20);
  EXPECT_EQ(q.ask[1], 22);
}

TEST(UpdatePrices, CompaniesTakeTwelveDrawsEachInOrderAndPrevBidFollowsTheBid) {
  const uint32_t seed = 987654321;
  RandomSeed = seed;
  Array1<double, 4> expected_shock;
  for (int i = 1; i <= 4; ++i) expected_shock[i] = NormalShock();
  // Saved before QuoteFrom, which sets RandomSeed anew.
  const uint32_t seed_after = RandomSeed;
  const Quote q = QuoteFrom(seed);
  EXPECT_EQ(RandomSeed, seed_after) << "48 draws in all";
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(q.shock[i], expected_shock[i]) << "company " << i;
    EXPECT_EQ(q.prev_bid[i], q.bid[i]) << "company " << i;
  }
}

TEST(UpdatePrices, BidsAndAsksStayInTheirRangesAndReachTheBounds) {
  struct Range {
    double bid_min, bid_max, ask_min, ask_max;
  };
  // The bounds are half and one and a half times the base price, rounded: 39 gives 19.5 and 58.5,
  // so 20 and 59. Asks follow from the whole bid: 15 gives 16.5, so 17.
  const Array1<Range, 4> ranges{
      {20, 59, 22, 65}, {40, 119, 44, 131}, {50, 150, 55, 165}, {15, 45, 17, 50}};
  Array1<double, 4> lowest{1e9, 1e9, 1e9, 1e9}, highest{-1, -1, -1, -1};
  uint32_t seed = 2024;
  for (int n = 0; n < 400; ++n) {
    const Quote q = QuoteFrom(seed);
    // Carries on where the last quote's draws ended; with the same seed all 400 quotes would be
    // alike. About 64 of them should clamp at each bound for each company, which is why the exact
    // extremes can be expected below.
    seed = RandomSeed;
    for (int i = 1; i <= 4; ++i) {
      const double bid = q.bid[i], ask = q.ask[i];
      ASSERT_EQ(bid, std::round((q.shock[i] * 0.5 + 1) * GameState::BasePrice[i]));
      ASSERT_GE(bid, ranges[i].bid_min);
      ASSERT_LE(bid, ranges[i].bid_max);
      ASSERT_GE(ask, ranges[i].ask_min);
      ASSERT_LE(ask, ranges[i].ask_max);
      // 1.1 times a whole bid, halves up.
      ASSERT_EQ(ask, std::floor((11 * bid + 5) / 10)) << bid;
      lowest[i] = std::min(lowest[i], bid);
      highest[i] = std::max(highest[i], bid);
    }
  }
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(lowest[i], ranges[i].bid_min) << "company " << i;
    EXPECT_EQ(highest[i], ranges[i].bid_max) << "company " << i;
  }
}

// Draws a known percent through ShowChange on a fresh device, so a quote's cell can be compared
// pixel by pixel without reading digits back from the screen.
CellImage ShownPercent(int company, double percent) {
  CellImage cell;
  RunOnDevice([&] {
    StartOfRun();
    ShowChange(company, percent);
    cell = PercentCell(Gfx(), company);
  });
  return cell;
}

// The first seed from `start` on whose first shock gives company 1 the bid `bid`.
uint32_t SeedForCompanyOneBid(double bid, uint32_t start) {
  // The loop ends only on a match, so `bid` must be a whole price from 20 to 59, the range company
  // 1 can reach.
  for (uint32_t seed = start;; ++seed) {
    // Company 1 takes the first twelve draws of a quote, so the seed returned, from before those
    // draws, gives the same bid again in QuoteFrom.
    RandomSeed = seed;
    if (std::round((NormalShock() * 0.5 + 1) * 39) == bid) return seed;
  }
}

// Dividing by the larger price makes a rise and the opposite fall equal in size: 20 to 59 is 39 /
// 59, or 66, where the old price as divisor would give 195.
TEST(UpdatePrices, ChangeIsRoundedPercentAgainstTheLargerPrice) {
  struct Case {
    double prev, bid, shown;
  };
  const std::vector<Case> cases = {
      {39, 40, 3},    // +1 of 40 is 2.5, rounded away from zero
      {40, 39, -3},   // -1 of 40
      {40, 40, 0},    // unchanged
      {20, 59, 66},   // +39 of 59 is 66.1
      {59, 20, -66},  // -39 of 59
  };
  for (const Case& c : cases) {
    Array1<double, 4> prev = GameState::BasePrice;
    prev[1] = c.prev;
    const Quote q = QuoteFrom(SeedForCompanyOneBid(c.bid, 1), prev);
    const CellImage& shown = q.company_one_percent;
    ASSERT_EQ(q.bid[1], c.bid);
    EXPECT_EQ(shown, ShownPercent(1, c.shown)) << c.prev << " -> " << c.bid;
    // The next percent up must look different; otherwise a cell left blank in both pictures would
    // pass the check above.
    EXPECT_NE(shown, ShownPercent(1, c.shown + 1)) << c.prev << " -> " << c.bid;
  }
}

}  // namespace
}  // namespace kotir
