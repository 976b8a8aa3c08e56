// The share line of a daily game: the numeral cases of the days, the digit groups and the
// percent of each language, and what the 5000 $ became.
#include <gtest/gtest.h>

#include <string>

#include "results/share_text.h"
#include "support/sample_result.h"

namespace kotir {
namespace {

using testing::SampleResult;

GameResult Ended(int days, double balance, double profit) {
  GameResult r = SampleResult(profit);
  r.daily = CivilDate{2027, 1, 3};
  r.days_played = days;
  r.balance = balance;
  return r;
}

TEST(ShareText, SaysTheDateTheDaysAndWhatTheStartingSumBecame) {
  const struct {
    GameResult result;
    const char* russian;
    const char* english;
  } cases[] = {
      {Ended(120, 6234, 1234), "КОТИРОВАЛЬЩИК · 2027-01-03 · 120 дней · прибыль 1 234 $ (+24,7 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 120 days · profit $1,234 (+24.7%)"},
      {Ended(1, 5000, 0), "КОТИРОВАЛЬЩИК · 2027-01-03 · 1 день · прибыль 0 $ (+0,0 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 1 day · profit $0 (+0.0%)"},
      {Ended(2, 4360, 0), "КОТИРОВАЛЬЩИК · 2027-01-03 · 2 дня · убыток 640 $ (-12,8 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 2 days · loss $640 (-12.8%)"},
      {Ended(5, -1234.4, 0), "КОТИРОВАЛЬЩИК · 2027-01-03 · 5 дней · долг 1 234 $ (-124,7 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 5 days · debt $1,234 (-124.7%)"},
      {Ended(21, -10000, 0),
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 21 день · банкротство, долг 10 000 $ (-300,0 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 21 days · bankrupt, debt $10,000 (-300.0%)"},
      // A debt of the starting sum itself is no bankruptcy yet, as on the results screen.
      {Ended(499, -5000, 0), "КОТИРОВАЛЬЩИК · 2027-01-03 · 499 дней · долг 5 000 $ (-200,0 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 499 days · debt $5,000 (-200.0%)"},
      {Ended(12, 1005000.5, 1000000.5),
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 12 дней · прибыль 1 000 001 $ (+20000,0 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 12 days · profit $1,000,001 (+20000.0%)"},
      // A loss too small for a tenth of a percent keeps its minus.
      {Ended(3, 4999.5, 0), "КОТИРОВАЛЬЩИК · 2027-01-03 · 3 дня · убыток 1 $ (-0,0 %)",
       "КОТИРОВАЛЬЩИК · 2027-01-03 · 3 days · loss $1 (-0.0%)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShareText(c.result, Language::kRussian), c.russian);
    EXPECT_EQ(ShareText(c.result, Language::kEnglish), c.english);
  }
}

TEST(ShareText, RussianDaysTakeTheirNumeralCase) {
  const struct {
    int days;
    const char* russian;
  } cases[] = {{1, "1 день"},     {2, "2 дня"},      {4, "4 дня"},      {5, "5 дней"},
               {11, "11 дней"},   {12, "12 дней"},   {14, "14 дней"},   {21, "21 день"},
               {22, "22 дня"},    {100, "100 дней"}, {101, "101 день"}, {111, "111 дней"},
               {112, "112 дней"}, {123, "123 дня"},  {0, "0 дней"}};
  for (const auto& c : cases) EXPECT_EQ(DaysText(c.days, Language::kRussian), c.russian);
  EXPECT_EQ(DaysText(1, Language::kEnglish), "1 day");
  EXPECT_EQ(DaysText(21, Language::kEnglish), "21 days");
}

TEST(ShareText, AGameOfNoDatesMarketHasNone) {
  EXPECT_EQ(ShareText(SampleResult(1234), Language::kRussian), "");
  EXPECT_EQ(ShareText(SampleResult(1234), Language::kEnglish), "");
}

}  // namespace
}  // namespace kotir
