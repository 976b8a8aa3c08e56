// The share line, written out by hand rather than through the message catalogues: the Russian
// needs its numeral cases and both languages their own digit groups.
#include "results/share_text.h"

#include <cmath>
#include <cstdint>

#include "base/system/daily_market.h"

namespace kotir {

namespace {

// Whole dollars, grouped by three: "1 234" in Russian, "1,234" in English.
std::string Grouped(double amount, Language language) {
  const auto whole = static_cast<int64_t>(std::llround(std::fabs(amount)));
  std::string digits = std::to_string(whole);
  const char* separator = language == Language::kRussian ? " " : ",";
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

std::string Dollars(double amount, Language language) {
  return language == Language::kRussian ? Grouped(amount, language) + " $"
                                        : "$" + Grouped(amount, language);
}

// The change on the starting sum to a tenth of a percent, with its sign, which a loss keeps
// however small: "+24,7 %", "-12.8%", "-0,0 %".
std::string Percent(double change, Language language) {
  const auto tenths = static_cast<int64_t>(std::llround(std::fabs(change) * 1000 / kStartingSum));
  std::string text = (change < 0 ? "-" : "+") + std::to_string(tenths / 10) +
                     (language == Language::kRussian ? "," : ".") + std::to_string(tenths % 10);
  return text + (language == Language::kRussian ? " %" : "%");
}

}  // namespace

std::string DaysText(int days, Language language) {
  const std::string number = std::to_string(days);
  if (language == Language::kEnglish) return number + (days == 1 ? " day" : " days");
  const int last = days % 10, last_two = days % 100;
  if (last == 1 && last_two != 11) return number + " день";
  if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return number + " дня";
  return number + " дней";
}

std::string ShareText(const GameResult& result, Language language) {
  if (!result.daily) return "";
  const bool russian = language == Language::kRussian;
  // As the results table tells them: a profit the screen shows, else a loss of cash, else the
  // debt, and past the starting sum the bankruptcy that ended the game.
  std::string outcome;
  const double change = result.profit > 0 ? result.profit : result.balance - kStartingSum;
  if (result.balance < -kStartingSum) {
    outcome =
        (russian ? "банкротство, долг " : "bankrupt, debt ") + Dollars(-result.balance, language);
  } else if (result.balance < 0) {
    outcome = (russian ? "долг " : "debt ") + Dollars(-result.balance, language);
  } else if (change < 0) {
    outcome = (russian ? "убыток " : "loss ") + Dollars(-change, language);
  } else {
    outcome = (russian ? "прибыль " : "profit ") + Dollars(change, language);
  }
  return "КОТИРОВАЛЬЩИК · " + FormatIsoDate(*result.daily) + " · " +
         DaysText(result.days_played, language) + " · " + outcome + " (" +
         Percent(change, language) + ")";
}

}  // namespace kotir
