// Whole scripted games through kotir-replay: the ways a game ends, the dialogue's edge cases
// as the log of GameState shows them, the screens as the screenshots show them, and the
// speaker as its recording sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/formats/cp866.h"
#include "base/text/language.h"
#include "devices/headless/headless_device.h"
#include "game/state_log.h"
#include "machine/seam/surface.h"
#include "screen/texts.h"
#include "support/json_lines.h"
#include "support/replay_run.h"
#include "support/screen_text.h"

namespace kotir {
namespace {

namespace fs = std::filesystem;
using testing::Json;
using testing::Picture;
using testing::ReadText;
using testing::ReplayRun;
using testing::ShowsText;

// Every game here runs at this time of day, so that its quotes are fixed; the tests that need
// particular prices read them from a first run instead of assuming them.
constexpr const char* kTime = "10:20:30.40";

// One game through the harness; screenshots show colour 0 of the trading screen as green, so
// there it reads as 2; the texts checked here are in neither.
ReplayRun Play(const std::string& keys, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--time", kTime, "--keys", keys};
  args.insert(args.end(), more.begin(), more.end());
  return testing::RunReplay(args);
}

// The state of day 1 as the dialogue begins: its quote included.
Json DayOne() {
  const ReplayRun run = Play("Space");
  EXPECT_EQ(run.exit_code, kReplayStopExitCode);
  return run.log.empty() ? Json{} : run.last();
}

double Value(const Json& line, const char* field, int index) {
  return line[field].at1(index).number;
}
double Cell(const Json& line, const char* table, int row, int col) {
  return line[table].at1(row).at1(col).number;
}

// A money amount as the results screen writes it: rounded, halves away from zero, in 6.
std::string MoneyText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%6lld", std::llround(value));
  return text;
}

struct Results {
  std::string days, initial, verdict, cash, profit;
  int verdict_color;
};

// The four rows of the results screen, each at its text point in its colour.
void ExpectResults(const Picture& p, const Results& r) {
  const std::string rows[] = {
      Cp866("Количество дней    ") + r.days,
      Cp866("Начальная сумма    ") + r.initial + "$",
      Cp866(r.verdict) + r.cash + "$",
      Cp866("Прибыль            ") + r.profit + "$",
  };
  const struct {
    int x, y, color;
  } points[] = {{231, 191, 15}, {216, 221, 11}, {216, 251, r.verdict_color}, {216, 301, 13}};
  for (int i = 0; i < 4; ++i) {
    const auto& at = points[i];
    EXPECT_TRUE(ShowsText(p, at.x, at.y, rows[i], at.color))
        << "expected \"" << Utf8FromCp866(rows[i]) << "\", reads \""
        << ReadText(p, at.x, at.y, static_cast<int>(rows[i].size()), at.color) << "\"";
  }
}

const char* const kCash = "Наличность         ";
const char* const kDebt = "ДОЛГ  !!!          ";
const char* const kBankrupt = "БАНКРОТ !    Долг  ";

// Keys that move the field from company 1 to `company` on the buy row.
std::string TabsTo(int company) {
  std::string keys;
  for (int i = 1; i < company; ++i) keys += " Tab";
  return keys;
}

TEST(Games, F10OnDayOneShowsOneDayAndTheInitialSum) {
  const ReplayRun run = Play("Space F10 shot:results Space");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.last()["exit"].number, 0);
  EXPECT_EQ(run.last()["DaysPlayed"].number, 1);
  EXPECT_EQ(run.last()["Day"].number, 501);
  ExpectResults(run.shot("results"), {"  1", "  5000", kCash, "  5000", "     0", 10});
}

TEST(Games, FourHundredNinetyNineDaysClosedWithF2) {
  const ReplayRun run = Play("Space F2*50 shot:day51 F2 shot:day52 F2*448 shot:results Space");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.last()["DaysPlayed"].number, 499);
  EXPECT_EQ(run.last()["Day"].number, 500);
  ExpectResults(run.shot("results"), {"499", "  5000", kCash, "  5000", "     0", 10});

  // The page turns at the close of days 51, 101, ..., 451: never at day 50.
  int days_seen = 0;
  for (const Json& line : run.log) {
    const int day = static_cast<int>(line["Day"].number);
    if (day < 1 || day > 499) continue;
    ++days_seen;
    const int turns_before = day >= 2 ? std::min((day - 2) / 50, 9) : 0;
    ASSERT_EQ(line["ChartPage"].number, turns_before) << "day " << day;
  }
  EXPECT_GE(days_seen, 499);
  EXPECT_EQ(run.last()["ChartPage"].number, 9);

  // Day 51 still has the first page's labels; once it is closed, they start from 50.
  const Picture day51 = run.shot("day51");
  const Picture day52 = run.shot("day52");
  EXPECT_TRUE(ShowsText(day51, 129, 458, " 10", 15)) << ReadText(day51, 129, 458, 3, 15);
  EXPECT_TRUE(ShowsText(day52, 129, 458, " 60", 15)) << ReadText(day52, 129, 458, 3, 15);
  EXPECT_TRUE(ShowsText(day52, 529, 458, "100", 15)) << ReadText(day52, 529, 458, 3, 15);
}

TEST(Games, BankruptcyAtTheCloseOfDayThree) {
  const ReplayRun run = Play("Space F2 F2 Tab Tab Esc 200 F2 shot:results Space");
  EXPECT_EQ(run.exit_code, 0);
  const Json& end = run.last();
  EXPECT_EQ(end["DaysPlayed"].number, 3);
  const double balance = end["Balance"].number;
  EXPECT_LT(balance, -5000);
  EXPECT_DOUBLE_EQ(balance, 5000 - 200 * Value(end, "AskPrice", 3));
  ExpectResults(run.shot("results"),
                {"  3", "  5000", kBankrupt, MoneyText(balance), "     0", 12});
}

// Quantities a, b of companies i < k that cost exactly `sum` at the day's ask prices.
struct Purchase {
  int i = 0, k = 0;
  long a = 0, b = 0;
};
std::optional<Purchase> PurchaseOf(const Json& day, long sum) {
  for (int i = 1; i <= 4; ++i) {
    for (int k = i + 1; k <= 4; ++k) {
      const long p = std::lround(Value(day, "AskPrice", i));
      const long q = std::lround(Value(day, "AskPrice", k));
      for (long a = 0; a * p <= sum; ++a) {
        if ((sum - a * p) % q == 0) return Purchase{i, k, a, (sum - a * p) / q};
      }
    }
  }
  return std::nullopt;
}
std::string PurchaseKeys(const Purchase& buy, long extra_a) {
  return TabsTo(buy.i) + " Esc " + std::to_string(buy.a + extra_a) + TabsTo(buy.k - buy.i + 1) +
         " Esc " + std::to_string(buy.b);
}

TEST(Games, ADebtEqualToTheInitialSumContinuesAndOneShareMoreIsBankruptcy) {
  const Json day = DayOne();
  const std::optional<Purchase> buy = PurchaseOf(day, 10000);
  ASSERT_TRUE(buy) << "no exact purchase of 10000 at this time's quote; choose another time";

  const ReplayRun exact = Play("Space" + PurchaseKeys(*buy, 0) + " F2 F10 shot:results Space");
  EXPECT_EQ(exact.exit_code, 0);
  EXPECT_EQ(exact.last()["Balance"].number, -5000);
  EXPECT_EQ(exact.last()["DaysPlayed"].number, 2);
  ExpectResults(exact.shot("results"), {"  2", "  5000", kDebt, " -5000", "     0", 12});

  const ReplayRun over = Play("Space" + PurchaseKeys(*buy, 1) + " F2 shot:results Space");
  EXPECT_EQ(over.exit_code, 0);
  EXPECT_EQ(over.last()["DaysPlayed"].number, 1);
  const double balance = -5000 - Value(day, "AskPrice", buy->i);
  EXPECT_EQ(over.last()["Balance"].number, balance);
  ExpectResults(over.shot("results"),
                {"  1", "  5000", kBankrupt, MoneyText(balance), "     0", 12});
}

TEST(Games, EscThenEnterStoresZeroAndEscThenF2KeepsTheCommittedFive) {
  const ReplayRun run = Play("Space Esc 5 Enter Esc Enter shot:zero Esc 5 Enter Esc F2");
  const Json& zero = run.before_key(6);
  EXPECT_EQ(Cell(zero, "OrderQty", 1, 1), 0);
  EXPECT_EQ(zero["EditText"].text, "00000.0");
  const Picture shot = run.shot("zero");
  EXPECT_TRUE(ShowsText(shot, 128, 275, "0", 15)) << ReadText(shot, 128, 275, 7, 15);
  EXPECT_TRUE(ShowsText(shot, 136, 275, "0000.0", 9)) << ReadText(shot, 136, 275, 6, 9);

  // The day closed with the committed 5 although the field showed empty.
  const Json& day2 = run.last();
  EXPECT_EQ(day2["Day"].number, 2);
  EXPECT_EQ(Value(day2, "HeldAtDayStart", 1), 5);
  EXPECT_EQ(day2["DailyFlow"][1].number, -5 * Value(zero, "AskPrice", 1));
}

TEST(Games, CommitsRepairTheirTexts) {
  const ReplayRun run = Play(
      "Space Esc 1.2.3 Tab Esc 12 Space 34 Tab Esc 7 Enter Esc . Tab Esc 9 Enter Space*7 "
      "Enter");
  const Json& end = run.last();
  EXPECT_DOUBLE_EQ(Cell(end, "OrderQty", 1, 1), 1.23);
  EXPECT_EQ(Cell(end, "OrderQty", 1, 2), 1234);
  EXPECT_EQ(Cell(end, "OrderQty", 1, 3), 0);
  EXPECT_EQ(Cell(end, "OrderQty", 1, 4), 0);
  EXPECT_EQ(end["EditText"].text, "00000.0");
  // Companies 3 and 4 held 7 and 9 before the lone point and the seven blanks replaced them.
  bool seven = false, nine = false;
  for (const Json& line : run.log) {
    seven = seven || Cell(line, "OrderQty", 1, 3) == 7;
    nine = nine || Cell(line, "OrderQty", 1, 4) == 9;
  }
  EXPECT_TRUE(seven);
  EXPECT_TRUE(nine);
  EXPECT_DOUBLE_EQ(end["Balance"].number,
                   5000 - 1.23 * Value(end, "AskPrice", 1) - 1234 * Value(end, "AskPrice", 2));
}

TEST(Games, TheCursorWrapsFromOneToSeven) {
  const ReplayRun run = Play("Space Esc Left 5");
  EXPECT_EQ(run.before_key(4)["CursorPos"].number, 7);  // Space, Esc, and the two of Left
  EXPECT_EQ(run.last()["EditText"].text, "5");
  EXPECT_EQ(run.last()["CursorPos"].number, 1);
  EXPECT_EQ(run.last()["FieldModified"].number, 1);
}

TEST(Games, UpIsRefusedOnACompanyNotHeldAndAllowedAfterAPurchase) {
  const ReplayRun run = Play("Space Up Esc 3 Enter Up Esc 1 Enter");
  const Json& end = run.last();
  // The 3 went to the buy row: Up had not moved; after it, Up reached the sell row.
  EXPECT_EQ(Cell(end, "OrderQty", 1, 1), 3);
  EXPECT_EQ(Cell(end, "OrderQty", 2, 1), 1);
  EXPECT_EQ(Value(end, "Holding", 1), 2);
}

TEST(Games, TabFromTheSellRowOfCompanyFourGoesToTheBuyRowOfCompanyOne) {
  const ReplayRun run = Play("Space Tab Tab Tab Esc 2 Enter Down Tab Esc 1 Enter");
  const Json& end = run.last();
  EXPECT_EQ(end["EditCol"].number, 1);
  EXPECT_EQ(Cell(end, "OrderQty", 1, 4), 2);
  EXPECT_EQ(Cell(end, "OrderQty", 2, 4), 0);
  EXPECT_EQ(Cell(end, "OrderQty", 1, 1), 1);
  EXPECT_EQ(Cell(end, "OrderQty", 2, 1), 0);
}

TEST(Games, OversellingIsRefusedAtF2AndAtF10WithTheWarning) {
  // Space, 3 for day 1's purchase, 2 for its F2, 2 for Down, Esc, 5, then F2: 11 bytes.
  const ReplayRun run = Play("Space Esc 2 Enter F2 Down Esc 5 F2 shot:warned F10 Esc 2 F10 Space");
  EXPECT_EQ(run.exit_code, 0);
  const Json& after_f2 = run.before_key(12);
  EXPECT_EQ(after_f2["Day"].number, 2);
  EXPECT_EQ(after_f2["LastKey"].number, 32);
  EXPECT_EQ(after_f2["OversoldCompany"].number, 1);
  EXPECT_EQ(after_f2["EditText"].text, "00005.0");
  const Json& day2 = run.before_key(6);
  EXPECT_GT(day2["ChartPrevY"].at1(1).number, 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(after_f2["ChartPrevY"].at1(k).number, day2["ChartPrevY"].at1(k).number)
        << "a refused F2 plots nothing";
  }
  const Json& after_f10 = run.before_key(14);
  EXPECT_EQ(after_f10["Day"].number, 2);
  EXPECT_EQ(after_f10["LastKey"].number, 32);
  EXPECT_EQ(run.last()["DaysPlayed"].number, 2);
  EXPECT_EQ(Value(run.last(), "Holding", 1), 0);

  const Picture shot = run.shot("warned");
  const std::string warning = Cp866("     Hельзя продать больше, чем есть ! Акция N 1.");
  EXPECT_TRUE(ShowsText(shot, 104, 70, warning, 14)) << ReadText(shot, 104, 70, 49, 14);
}

TEST(Games, TheTickerTakesItsFirstStepAtTheTwentyThousandthPoll) {
  const ReplayRun run = Play("Space poll:19998 shot:before F1 shot:after F1");
  const Json& before = run.before_key(1);
  EXPECT_EQ(before["TickerCounter"].number, 19999);
  EXPECT_EQ(before["TickerTo"].number, 10);
  const Json& after = run.before_key(3);
  EXPECT_EQ(after["TickerCounter"].number, 1);
  EXPECT_EQ(after["TickerTo"].number, 11);
  EXPECT_EQ(after["TickerFrom"].number, 1);

  const Picture plain = run.shot("before");
  for (int y = 66; y <= 81; ++y) {
    for (int x = 103; x <= 534; ++x) ASSERT_EQ(plain.at(x, y), 1) << x << "," << y;
  }
  const Picture stepped = run.shot("after");
  const std::string first_ten = Cp866("Клавишами ");
  EXPECT_TRUE(ShowsText(stepped, 104 + 17 * 16, 66, first_ten, 12, 2))
      << ReadText(stepped, 104 + 17 * 16, 66, 10, 12, 2);
}

TEST(Games, LessThanClosesTheDayAndDEndsTheGame) {
  const ReplayRun run = Play("Space < < D shot:results Space");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.last()["DaysPlayed"].number, 3);
  ExpectResults(run.shot("results"), {"  3", "  5000", kCash, "  5000", "     0", 10});
}

// A quantity of one company whose cost ends in exactly half a dollar.
struct HalfDollar {
  int company = 0;
  double quantity = 0;
  std::string typed;
};
std::optional<HalfDollar> HalfDollarOf(const Json& day) {
  for (const char* typed : {".5", ".25", ".125"}) {
    for (int j = 1; j <= 4; ++j) {
      const double q = std::atof(typed);
      const double cost = q * Value(day, "AskPrice", j);
      if (cost - std::floor(cost) == 0.5) return HalfDollar{j, q, typed};
    }
  }
  return std::nullopt;
}

TEST(Games, TheResultsRoundHalvesAwayFromZeroAndShowALossAsZero) {
  const Json day = DayOne();
  const std::optional<HalfDollar> half = HalfDollarOf(day);
  ASSERT_TRUE(half) << "no half-dollar purchase at this time's quote; choose another time";
  const double price = Value(day, "AskPrice", half->company);

  const ReplayRun cash =
      Play("Space" + TabsTo(half->company) + " Esc " + half->typed + " F10 shot:results Space");
  const double balance = 5000 - half->quantity * price;
  EXPECT_EQ(cash.last()["Balance"].number, balance);
  ExpectResults(cash.shot("results"),
                {"  1", "  5000", kCash, MoneyText(balance + 0.5), "     0", 10});

  // Enough whole shares besides to fall into a debt below the initial sum.
  const long shares = std::lround(std::ceil(7500 / price));
  const std::string typed = std::to_string(shares) + half->typed;
  const ReplayRun debt =
      Play("Space" + TabsTo(half->company) + " Esc " + typed + " F10 shot:results Space");
  const double owed = 5000 - (shares + half->quantity) * price;
  ASSERT_LT(owed, 0);
  ASSERT_GE(owed, -5000);
  EXPECT_EQ(debt.last()["Balance"].number, owed);
  ExpectResults(debt.shot("results"),
                {"  1", "  5000", kDebt, MoneyText(owed - 0.5), "     0", 12});
}

// The speaker's recording: 48 kHz mono 16-bit; silence is exactly 0.
std::vector<int16_t> ReadWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::string id(bytes.data() + pos, 4);
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(bytes[pos + 4 + i]);
    pos += 8;
    if (id == "data") {
      for (size_t i = pos; i + 1 < bytes.size() && i + 1 < pos + size; i += 2) {
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                               static_cast<uint8_t>(bytes[i + 1]) << 8));
      }
      break;
    }
    pos += size + (size & 1);
  }
  return samples;
}

struct Segment {
  size_t begin, end;  // frames
  double ms() const { return double(end - begin) / kFramesPerMs; }
};

// Runs of sound parted by at least a millisecond of silence.
std::vector<Segment> Segments(const std::vector<int16_t>& samples) {
  std::vector<Segment> segments;
  size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i == samples.size()) break;
    const size_t begin = i;
    size_t last_sound = i;
    while (i < samples.size() && i - last_sound < size_t{kFramesPerMs}) {
      if (samples[i] != 0) last_sound = i;
      ++i;
    }
    segments.push_back({begin, last_sound + 1});
    i = last_sound + 1;
  }
  return segments;
}

// The frequency in [from_ms, to_ms) after `origin`, from the zero crossings, in Hz.
double FrequencyIn(const std::vector<int16_t>& samples, size_t origin, double from_ms,
                   double to_ms) {
  const size_t from = origin + static_cast<size_t>(from_ms * kFramesPerMs);
  const size_t to = std::min(samples.size(), origin + static_cast<size_t>(to_ms * kFramesPerMs));
  std::vector<double> crossings;
  for (size_t i = from + 1; i < to; ++i) {
    const double a = samples[i - 1], b = samples[i];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) crossings.push_back(double(i - 1) + a / (a - b));
  }
  if (crossings.size() < 2) return 0;
  const double half_periods = double(crossings.size() - 1);
  return half_periods / 2 / ((crossings.back() - crossings.front()) / kAudioRate_hz);
}

TEST(Games, TheSpeakerPlaysTheTonesOfTheTitleTheKeysAndTheResults) {
  // Only the warning's pause lets time pass in silence, so it parts the recording: (A) the
  // title's falling tone, day 1's seven clicks, day 2's four clicks and the warning's two
  // refusals; (B) F2's four clicks and two refusals; (C) a refused key, Enter's click and
  // two refusals; (D) two clicks and the results' rising tone.
  const testing::TempDir out("kotir-games");
  const fs::path wav = out.path() / "speaker.wav";
  const ReplayRun run = Play("Space Esc 1 Enter F2 Down Esc 5 Enter F2 a Enter Esc 1 F10 Space",
                             {"--wav", wav.string()});
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<int16_t> samples = ReadWav(wav);
  const std::vector<Segment> segments = Segments(samples);
  ASSERT_EQ(segments.size(), 4u);
  const double fade_ms = 1;  // fades of half a millisecond at each end
  EXPECT_LE(segments[0].begin, 2u);
  EXPECT_NEAR(segments[0].ms(), 200 + 7 * 9 + 4 * 9 + 400, fade_ms);
  EXPECT_NEAR(segments[1].ms(), 4 * 9 + 400, fade_ms);
  EXPECT_NEAR(segments[2].ms(), 200 + 9 + 400, fade_ms);
  EXPECT_NEAR(segments[3].ms(), 2 * 9 + 200, fade_ms);
  for (size_t i = 1; i < segments.size() - 1; ++i) {
    EXPECT_NEAR(double(segments[i].begin - segments[i - 1].end) / kFramesPerMs, 250, fade_ms);
  }
  EXPECT_NEAR(double(samples.size() - segments[3].end) / kFramesPerMs, 0, fade_ms);

  const auto expect_tone = [&](const Segment& s, double from_ms, double to_ms, double hz) {
    EXPECT_NEAR(FrequencyIn(samples, s.begin, from_ms, to_ms), hz, hz * 0.05)
        << "at " << from_ms << " ms into the segment from frame " << s.begin;
  };
  // The falling tone: 25 * (200 - k) Hz in its millisecond k.
  for (int k : {10, 50, 100, 150}) expect_tone(segments[0], k, k + 1, 25.0 * (200 - k));
  expect_tone(segments[0], 201, 262, 1200);
  expect_tone(segments[0], 200 + 99 + 2, 200 + 99 + 398, 100);
  expect_tone(segments[1], 1, 35, 1200);
  expect_tone(segments[1], 37, 435, 100);
  expect_tone(segments[2], 1, 199, 100);
  expect_tone(segments[2], 201, 208, 1200);
  expect_tone(segments[2], 210, 608, 100);
  expect_tone(segments[3], 1, 17, 1200);
  // The rising tone: 25 * (k + 1) Hz in its millisecond k.
  for (int k : {50, 100, 150, 190}) expect_tone(segments[3], 18 + k, 18 + k + 1, 25.0 * (k + 1));
}

// The language changes only texts: with the same keys and market a game in English goes
// through the same states, every field alike but the help line the ticker runs, and sounds
// the same, through purchases, a sale, a refused oversell, the ticker run to the end of its
// line and round again, a page turn of the chart and the results.
TEST(Games, InEnglishTheSameKeysGiveTheSameStatesAndTheSameSound) {
  const testing::TempDir out("kotir-games");
  const std::string keys =
      "Space poll:45000 Esc 25 Enter Tab Esc 3 Enter F2 Down Esc 5 Enter Down Tab Down Esc 99 "
      "Enter F2 Esc Enter F2*48 poll:3600000 F2 F10 Space";
  std::vector<std::string> logs[2];
  std::string wavs[2];
  const Language languages[] = {Language::kRussian, Language::kEnglish};
  for (int i = 0; i < 2; ++i) {
    const fs::path wav = out.path() / (std::string(LanguageCode(languages[i])) + ".wav");
    const ReplayRun run = Play(keys, {"--lang", LanguageCode(languages[i]), "--wav", wav.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    logs[i] = run.log_lines;
    wavs[i] = testing::ReadFileText(wav);
  }
  // The help line as the log writes it, for each language.
  std::string ticker[2];
  for (int i = 0; i < 2; ++i) {
    ticker[i] =
        "\"TickerText\":" + JsonString(Utf8FromCp866(TextIn(languages[i], TextId::kHelpText)));
  }
  ASSERT_EQ(logs[0].size(), logs[1].size());
  ASSERT_GT(logs[0].size(), 60u);
  size_t with_help = 0;
  for (size_t n = 0; n < logs[0].size(); ++n) {
    std::string english = logs[1][n];
    // Empty before the trading screen is drawn.
    if (const size_t at = english.find(ticker[1]); at != std::string::npos) {
      english.replace(at, ticker[1].size(), ticker[0]);
      ++with_help;
    }
    ASSERT_EQ(english, logs[0][n]) << "log line " << n + 1;
  }
  EXPECT_EQ(with_help, logs[0].size() - 1);
  EXPECT_FALSE(wavs[0].empty());
  EXPECT_TRUE(wavs[0] == wavs[1]) << "the speaker differs";
}

}  // namespace
}  // namespace kotir
