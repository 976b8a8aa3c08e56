// The screens in words: the sentences from the game's state in both languages, and the
// narration of a game played through the whole program, which must leave the game as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_run.h"
#include "game/narration.h"
#include "game/state/game_state.h"
#include "game/state_log.h"
#include "machine/seam/keyboard.h"
#include "screen/spoken.h"
#include "screen/texts.h"
#include "support/test_device.h"

namespace kotir {
namespace {

using testing::TestDevice;

// The run's language for one test, the original's again after it.
class InLanguage {
 public:
  explicit InLanguage(Language language) { UseLanguage(language); }
  ~InLanguage() { UseLanguage(Language::kRussian); }
  InLanguage(const InLanguage&) = delete;
  InLanguage& operator=(const InLanguage&) = delete;
};

// A trading day's state as it opens, the field on company 1: its quotes, its holding and the
// balance as given.
GameState TradingState(double balance, double held = 0) {
  GameState state;
  state.Day = 7;
  state.MaxX = 639;
  state.InitialSum = 5000;
  state.Balance = balance;
  state.Profit = balance - state.InitialSum;
  state.BidPrice[1] = 40;
  state.AskPrice[1] = 44;
  state.Holding[1] = held;
  state.EditCol = 1;
  state.LastKey = ' ';
  return state;
}

TEST(Spoken, NumbersTakeTheFormTheirNumberAsks) {
  struct Case {
    Language language;
    double balance, held;
    const char* cash;
    const char* company;
  } cases[] = {
      {Language::kRussian, 5001, 1, "Остаток 5001 доллар.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 1 акция."},
      {Language::kRussian, 5003, 3, "Остаток 5003 доллара.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 3 акции."},
      {Language::kRussian, 5011, 12, "Остаток 5011 долларов.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 12 акций."},
      {Language::kRussian, 5021, 21, "Остаток 5021 доллар.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 21 акция."},
      {Language::kRussian, 112, 114, "Остаток 112 долларов.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 114 акций."},
      {Language::kRussian, 4999.6, 2.5, "Остаток 5000 долларов.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 2,5 акции."},
      {Language::kRussian, -302, 0, "Долг 302 доллара.",
       "Bank of America: купить за 44 доллара, продать за 40 долларов, у вас их нет."},
      {Language::kEnglish, 5001, 1, "Cash $5001.",
       "Bank of America: buy at $44, sell at $40, you hold 1 share."},
      {Language::kEnglish, 4999.6, 2.5, "Cash $5000.",
       "Bank of America: buy at $44, sell at $40, you hold 2.5 shares."},
      {Language::kEnglish, -302, 0, "Debt $302.",
       "Bank of America: buy at $44, sell at $40, you hold none."},
  };
  for (const Case& c : cases) {
    InLanguage language(c.language);
    const GameState state = TradingState(c.balance, c.held);
    EXPECT_EQ(SayCash(state), c.cash) << c.balance;
    EXPECT_EQ(SayCompany(state, 1), c.company) << c.held;
  }
}

TEST(Spoken, TheProfitIsALossBelowZeroAndNothingBeforeTheGame) {
  struct Case {
    Language language;
    double balance;
    const char* profit;
  } cases[] = {
      {Language::kRussian, 5075, "Прибыль 75 долларов."},
      {Language::kRussian, 4360, "Убыток 640 долларов."},
      // A loss that rounds to nothing is none, as the oval shows it.
      {Language::kRussian, 4999.7, "Прибыль 0 долларов."},
      {Language::kEnglish, 5075, "Profit $75."},
      {Language::kEnglish, 4360, "Loss $640."},
  };
  for (const Case& c : cases) {
    InLanguage language(c.language);
    EXPECT_EQ(SayProfit(TradingState(c.balance)), c.profit) << c.balance;
  }
  const GameState title;
  EXPECT_EQ(SayCash(title), "Игра ещё не началась.");
  EXPECT_EQ(SayCompany(title, 2), "Игра ещё не началась.");
  InLanguage english(Language::kEnglish);
  EXPECT_EQ(SayProfit(title), "The game has not started yet.");
}

TEST(Spoken, TheScreensNameIsTheTitleTheTradingDayOrTheResults) {
  GameState state;
  EXPECT_EQ(SayScreen(state), "КОТИРОВАЛЬЩИК: заставка");
  state = TradingState(5000);
  EXPECT_EQ(SayScreen(state), "КОТИРОВАЛЬЩИК: торговый день 7");
  state.Day = 501;
  EXPECT_EQ(SayScreen(state), "КОТИРОВАЛЬЩИК: результаты игры");
  InLanguage english(Language::kEnglish);
  EXPECT_EQ(SayScreen(state), "КОТИРОВАЛЬЩИК: final results");
  state.Day = 12;
  EXPECT_EQ(SayScreen(state), "КОТИРОВАЛЬЩИК: trading day 12");
}

TEST(Spoken, TheResultsSayTheDaysTheCashOrDebtAndTheProfitOrLoss) {
  struct Case {
    Language language;
    int days;
    double balance;
    const char* results;
  } cases[] = {
      {Language::kRussian, 1, 5075,
       "Результаты игры: игра шла 1 день. Начальная сумма 5000 долларов. Наличность 5075 "
       "долларов. Прибыль 75 долларов."},
      {Language::kRussian, 3, 4360,
       "Результаты игры: игра шла 3 дня. Начальная сумма 5000 долларов. Наличность 4360 "
       "долларов. Убыток 640 долларов."},
      {Language::kRussian, 25, -300,
       "Результаты игры: игра шла 25 дней. Начальная сумма 5000 долларов. Долг 300 долларов. "
       "Убыток 5300 долларов."},
      {Language::kRussian, 2, -10001,
       "Результаты игры: игра шла 2 дня. Начальная сумма 5000 долларов. Банкрот! Долг 10001 "
       "доллар. Убыток 15001 доллар."},
      {Language::kEnglish, 1, 5075,
       "Final results: 1 day played. Starting capital $5000. Cash $5075. Profit $75."},
      {Language::kEnglish, 499, 4360,
       "Final results: 499 days played. Starting capital $5000. Cash $4360. Loss $640."},
      {Language::kEnglish, 2, -10001,
       "Final results: 2 days played. Starting capital $5000. Bankrupt! Debt $10001. Loss "
       "$15001."},
  };
  for (const Case& c : cases) {
    InLanguage language(c.language);
    GameState state = TradingState(c.balance);
    Narration narration;
    narration.Look(state, BuyRow, 1);
    narration.TakeNews();
    state.Day = 501;
    state.DaysPlayed = static_cast<int16_t>(c.days);
    // The results screen keeps a loss as a profit of 0.
    if (state.Profit < 0) state.Profit = 0;
    narration.Look(state, BuyRow, 4);
    EXPECT_EQ(narration.TakeNews(), c.results);
  }
}

TEST(Spoken, ANewDaySaysItsQuotesAndTheStanding) {
  GameState state = TradingState(4774, 12);
  for (int i = 2; i <= CompanyCount; ++i) {
    state.BidPrice[i] = 100 + i;
    state.AskPrice[i] = 110 + i;
  }
  state.EditCol = 1;
  state.EditText = "00000.0";
  Narration narration;
  narration.Look(state, BuyRow, 1);
  EXPECT_EQ(narration.TakeNews(),
            "День 7. Bank of America: купить за 44 доллара, продать за 40 долларов, у вас 12 "
            "акций. Coca Cola: купить за 112 долларов, продать за 102 доллара. Hitachi: купить за "
            "113 долларов, продать за 103 доллара. General Motors: купить за 114 долларов, "
            "продать за 104 доллара. Остаток 4774 доллара, убыток 226 долларов.\n"
            "Bank of America, покупка: 00000.0");
  // The next day, after the close of this one.
  state.DailyFlow[7] = -326;
  state.Day = 8;
  narration.Look(state, BuyRow, 3);
  const std::string news = narration.TakeNews();
  EXPECT_EQ(news.substr(0, news.find('\n')), "День 7 закрыт: за день потрачено 326 долларов.");
  EXPECT_EQ(news.find("День 8. Bank of America"), news.find('\n') + 1) << news;
  // A game played on at once is first looked at days later: only where it stands is said.
  state.Day = 12;
  narration.Look(state, BuyRow, 40);
  EXPECT_EQ(narration.TakeNews().rfind("День 12. Bank of America", 0), 0U);
}

// A game played through the program on the in-memory device with the narration over it: the
// news the page would take after each key read, the key's bytes before it.
struct Narrated {
  std::vector<std::string> news;  // one a key read, the first one's at the title
  std::string state;              // the game's state at its end, as the state log has it
  std::vector<SpeakerChange> speaker;
  int key_reads = 0;
};

class NewsDevice final : public TestDevice {
 public:
  std::function<void()> on_read;
  void BeforeKeyRead(int keys_read) override {
    TestDevice::BeforeKeyRead(keys_read);
    if (on_read) on_read();
  }
};

Narrated Play(const std::function<void(TestDevice&)>& keys, bool narrated = true) {
  NewsDevice device;
  keys(device);
  NarratingDevice narrating(device);
  Narrated run;
  device.on_read = [&] { run.news.push_back(narrating.TakeNews()); };
  RunGame(narrated ? static_cast<Device&>(narrating) : device);
  run.state = GameStateJsonFields();
  run.speaker = device.speaker;
  run.key_reads = device.key_reads;
  return run;
}

// The keys of a day's dialogue: a refused sell, a purchase, the next company, a sale of more
// than is held and its refused close, then the sale put right, the close and the end.
void DayKeys(TestDevice& device) {
  device.Type("x");             // the title's key
  device.Extended(scan::Down);  // reads 2, 3: nothing to sell yet
  device.Type(
      "\x1b"
      "20\r");                  // 4 to 7
  device.Type("\t");            // 8
  device.Type("\t\t\t");        // 9 to 11: back at the first company
  device.Extended(scan::Down);  // 12, 13
  device.Type(
      "\x1b"
      "30\r");                // 14 to 17: sells 30 of 20
  device.Extended(scan::F2);  // 18, 19: refused
  device.Type(
      "\x1b"
      "5\r");                   // 20 to 22
  device.Extended(scan::Left);  // 23, 24
  device.Extended(scan::F2);    // 25, 26
  device.Extended(scan::F10);   // 27, 28
  device.Type("x");             // the results' key
}

TEST(Narration, SaysWhatEachKeyOfADayChangedAndNeverTheKey) {
  const Narrated run = Play(DayKeys);
  ASSERT_EQ(run.news.size(), 29U);
  // The news taken before each read speaks of the key read before it.
  auto after = [&run](int read) { return run.news[static_cast<size_t>(read)]; };
  EXPECT_EQ(after(0), "КОТИРОВАЛЬЩИК, биржевая игра. Нажмите любую клавишу.");
  EXPECT_EQ(after(1).substr(0, after(1).find(' ')), "День");
  EXPECT_NE(after(1).find("\nBank of America, покупка: 00000.0"), std::string::npos) << after(1);
  EXPECT_EQ(after(2), "") << "between the bytes of an extended key";
  EXPECT_EQ(after(3), "Bank of America: продавать нечего.");
  EXPECT_EQ(after(4), "пусто");
  EXPECT_EQ(after(5), "2");
  EXPECT_EQ(after(6), "20");
  EXPECT_EQ(after(7).rfind("Покупка: 20 акций на ", 0), 0U) << after(7);
  EXPECT_NE(after(7).find(". Остаток "), std::string::npos) << after(7);
  EXPECT_NE(after(8).find("\nCoca Cola, покупка: 00000.0"), std::string::npos) << after(8);
  EXPECT_NE(after(13).find("\nBank of America, продажа: 00000.0"), std::string::npos) << after(13);
  const std::string warning = "Нельзя продать больше, чем есть: Bank of America.";
  EXPECT_NE(after(17).find("Продажа: 30 акций на "), std::string::npos) << after(17);
  EXPECT_EQ(after(17).substr(after(17).rfind('\n') + 1), warning);
  EXPECT_EQ(after(19), warning) << "the refused close";
  EXPECT_NE(after(22).find("Продажа: 5 акций на "), std::string::npos) << after(22);
  EXPECT_EQ(after(24), "Позиция 1 из 7.");
  EXPECT_EQ(after(26).rfind("День 1 закрыт: за день ", 0), 0U) << after(26);
  EXPECT_NE(after(26).find("\nДень 2. Bank of America"), std::string::npos) << after(26);
  EXPECT_EQ(after(28).rfind("Результаты игры: игра шла 2 дня.", 0), 0U) << after(28);
  for (const std::string& news : run.news) {
    EXPECT_EQ(news.find("Enter"), std::string::npos) << news;
    EXPECT_EQ(news.find("F2"), std::string::npos) << news;
  }
}

TEST(Narration, LeavesTheGameAsItWas) {
  const Narrated narrated = Play(DayKeys);
  const Narrated plain = Play(DayKeys, false);
  EXPECT_EQ(narrated.state, plain.state);
  EXPECT_EQ(narrated.key_reads, plain.key_reads);
  ASSERT_EQ(narrated.speaker.size(), plain.speaker.size());
  for (size_t i = 0; i < plain.speaker.size(); ++i) {
    EXPECT_EQ(narrated.speaker[i].frame, plain.speaker[i].frame) << i;
    EXPECT_EQ(narrated.speaker[i].freq_hz, plain.speaker[i].freq_hz) << i;
  }
}

// Told as a page is: the news taken the moment it is ready, with the key reads begun and the
// key polls made by then.
struct Told {
  int reads = 0, polls = 0;
  std::string news;
};
class TellingDevice final : public NarratingDevice {
 public:
  explicit TellingDevice(TestDevice& device) : NarratingDevice(device), device_(device) {}
  std::vector<Told> told;

 protected:
  void NewsReady() override { told.push_back({device_.key_reads, device_.polls, TakeNews()}); }

 private:
  TestDevice& device_;
};

TEST(Narration, TellsEachKeysNewsBeforeTheNextKeyIsRead) {
  NewsDevice device;
  device.idle_polls_before_each_key = 3;
  DayKeys(device);
  std::vector<int> polls_at_read;
  device.on_read = [&device, &polls_at_read] { polls_at_read.push_back(device.polls); };
  TellingDevice telling(device);
  RunGame(telling);
  ASSERT_FALSE(telling.told.empty());
  EXPECT_EQ(telling.told.front().reads, 1);
  EXPECT_EQ(telling.told.front().news, "КОТИРОВАЛЬЩИК, биржевая игра. Нажмите любую клавишу.");
  // What was told once `reads` reads had begun: the answer to the last of them.
  auto told_at = [&telling](int reads) {
    for (const Told& t : telling.told) {
      if (t.reads == reads) return t;
    }
    return Told{};
  };
  EXPECT_EQ(told_at(4).news, "пусто");
  EXPECT_EQ(told_at(6).news, "20");
  EXPECT_EQ(told_at(7).news.rfind("Покупка: 20 акций на ", 0), 0U) << told_at(7).news;
  EXPECT_EQ(told_at(19).news, "Нельзя продать больше, чем есть: Bank of America.");
  EXPECT_NE(told_at(26).news.find("\nДень 2. "), std::string::npos) << told_at(26).news;
  EXPECT_EQ(told_at(28).news.rfind("Результаты игры: игра шла 2 дня.", 0), 0U) << told_at(28).news;
  // At the game's first poll after the read, not once the next key has come.
  for (int reads : {4, 6, 7, 19, 26}) {
    EXPECT_LT(told_at(reads).polls, polls_at_read[static_cast<size_t>(reads)]) << reads;
  }
  // Nothing between the bytes of an extended key, nor any empty news.
  EXPECT_EQ(told_at(2).news, "");
  EXPECT_EQ(told_at(18).news, "");
  for (const Told& t : telling.told) EXPECT_FALSE(t.news.empty()) << t.reads;
}

TEST(Narration, SpeaksTheGamesOwnLanguage) {
  InLanguage english(Language::kEnglish);
  const Narrated run = Play(DayKeys);
  ASSERT_EQ(run.news.size(), 29U);
  EXPECT_EQ(run.news[3], "Bank of America: nothing to sell.");
  EXPECT_EQ(run.news[4], "empty");
  EXPECT_EQ(run.news[7].rfind("Buying 20 shares for $", 0), 0U) << run.news[7];
  EXPECT_EQ(run.news[19], "You can't sell more than you hold: Bank of America.");
  EXPECT_EQ(run.news[28].rfind("Final results: 2 days played.", 0), 0U) << run.news[28];
}

}  // namespace
}  // namespace kotir
