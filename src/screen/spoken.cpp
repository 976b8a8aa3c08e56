// The screens in words. An amount is said as the screen rounds it, as a plain number without
// the screen's leading zeros and groups; in Russian the noun after a number, money's too, takes
// the form the number asks for (1 акция, 2 акции, 5 акций), so that a reader says it whole.
#include "screen/spoken.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "screen/formats.h"
#include "screen/texts.h"
#include "screen/ticker.h"

namespace kotir {

// Named, not anonymous, so that the web build's list of what Asyncify leaves alone can name
// them all at once (cmake/web.cmake).
namespace spoken_words {

constexpr std::string_view kGameName = "КОТИРОВАЛЬЩИК";
// The dispatch codes of the keys whose answers are said apart (trade_day.cpp's table).
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27, kBlank = 32, kPoint = 46;
constexpr int kUp = 72, kDown = 80, kHome = 71, kLeft = 75, kRight = 77, kEnd = 79, kDel = 83;

// The keys that change the field's text, even where the new text is the old.
bool EditKey(int key) {
  return (key >= '0' && key <= '9') || key == kPoint || key == kBlank || key == kBackspace ||
         key == kEsc || key == kDel;
}

bool English() { return CurrentLanguage() == Language::kEnglish; }

// A Russian noun's three forms after a number: one, two to four, five and more.
struct Forms {
  std::string_view one, few, many;
};
constexpr Forms kShares{"акция", "акции", "акций"};
constexpr Forms kDollars{"доллар", "доллара", "долларов"};
constexpr Forms kDays{"день", "дня", "дней"};

std::string_view FormAfter(std::string_view number, const Forms& forms) {
  // A fraction takes the genitive singular, which these nouns share with their form for two.
  if (number.find(',') != std::string_view::npos) return forms.few;
  int last_two = 0;
  for (char c : number) {
    if (c >= '0' && c <= '9') last_two = (last_two * 10 + (c - '0')) % 100;
  }
  if (last_two >= 11 && last_two <= 14) return forms.many;
  switch (last_two % 10) {
    case 1:
      return forms.one;
    case 2:
    case 3:
    case 4:
      return forms.few;
    default:
      return forms.many;
  }
}

// An amount of money as the ovals round it: its whole dollars, and whether it is below 0
// (an amount that rounds to nothing is none).
struct Money {
  std::string dollars;
  bool negative = false;
};
Money MoneyOf(double value) {
  Money money{FormatReal(std::fabs(value), 0, 0).str(), false};
  money.negative = value < 0 && money.dollars.find_first_not_of('0') != std::string::npos;
  return money;
}

std::string Dollars(const std::string& dollars) {
  if (English()) return "$" + dollars;
  return dollars + " " + std::string(FormAfter(dollars, kDollars));
}

// A quantity as the order table shows it, to its tenth, the tenth left out when it is 0.
std::string Quantity(double value) {
  std::string text = FormatReal(value, 0, 1).str();
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  if (text == "-0") text = "0";
  if (!English()) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

std::string Shares(double value) {
  const std::string number = Quantity(value);
  if (English()) return number + (number == "1" ? " share" : " shares");
  return number + " " + std::string(FormAfter(number, kShares));
}

std::string Days(int days) {
  const std::string number = std::to_string(days);
  if (English()) return number + (days == 1 ? " day" : " days");
  return number + " " + std::string(FormAfter(number, kDays));
}

std::string Cash(double balance) {
  const Money money = MoneyOf(balance);
  // The screen's ovals: the debt's as soon as the balance is below 0.
  if (balance < 0) return (English() ? "debt " : "долг ") + Dollars(money.dollars);
  return (English() ? "cash " : "остаток ") + Dollars(money.dollars);
}

std::string ProfitOrLoss(double profit) {
  const Money money = MoneyOf(profit);
  if (money.negative) return (English() ? "loss " : "убыток ") + Dollars(money.dollars);
  return (English() ? "profit " : "прибыль ") + Dollars(money.dollars);
}

std::string Capitalized(std::string text) {
  // Only the Latin and the Cyrillic letters the sentences begin with.
  if (text.empty()) return text;
  if (text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  }
  static constexpr std::pair<std::string_view, std::string_view> kCyrillic[] = {
      {"о", "О"}, {"д", "Д"}, {"п", "П"}, {"у", "У"}};
  for (const auto& [lower, upper] : kCyrillic) {
    if (text.compare(0, lower.size(), lower) == 0)
      return std::string(upper) + text.substr(lower.size());
  }
  return text;
}

std::string Row(int row) {
  if (row == SellRow) return English() ? "sell" : "продажа";
  return English() ? "buy" : "покупка";
}

// The field as it shows: its text without the blanks around it.
std::string FieldText(const std::string& edit_text) {
  const size_t first = edit_text.find_first_not_of(' ');
  if (first == std::string::npos) return English() ? "empty" : "пусто";
  return edit_text.substr(first, edit_text.find_last_not_of(' ') + 1 - first);
}

std::string Field(int company, int row, const std::string& edit_text) {
  return CompanyName(company) + ", " + Row(row) + ": " + FieldText(edit_text);
}

std::string Quotes(const GameState& state, int company) {
  const std::string ask = Dollars(MoneyOf(state.AskPrice[company]).dollars);
  const std::string bid = Dollars(MoneyOf(state.BidPrice[company]).dollars);
  std::string line = CompanyName(company) + ": ";
  line +=
      English() ? "buy at " + ask + ", sell at " + bid : "купить за " + ask + ", продать за " + bid;
  return line;
}

std::string Holding(const GameState& state, int company) {
  const double held = state.Holding[company];
  if (Quantity(held) == "0") return English() ? "you hold none" : "у вас их нет";
  return (English() ? "you hold " : "у вас ") + Shares(held);
}

std::string Standing(const GameState& state) {
  return Capitalized(Cash(state.Balance)) + ", " + ProfitOrLoss(state.Profit) + ".";
}

std::string NewDay(const GameState& state) {
  std::string line = (English() ? "Day " : "День ") + std::to_string(state.Day) + ".";
  for (int i = 1; i <= CompanyCount; ++i) {
    line += " " + Quotes(state, i);
    if (Quantity(state.Holding[i]) != "0") line += ", " + Holding(state, i);
    line += ".";
  }
  return line + " " + Standing(state);
}

std::string DayClosed(const GameState& state, int day) {
  const Money flow = MoneyOf(state.DailyFlow[day]);
  std::string line = (English() ? "Day " : "День ") + std::to_string(day);
  if (flow.dollars == "0") return line + (English() ? " closed." : " закрыт.");
  if (English()) {
    return line + " closed: " + (flow.negative ? "spent " : "received ") + Dollars(flow.dollars) +
           " net.";
  }
  return line + " закрыт: за день " + (flow.negative ? "потрачено " : "получено ") +
         Dollars(flow.dollars) + ".";
}

std::string Totals(const GameState& state) {
  std::string line;
  for (int row : {BuyRow, SellRow}) {
    const double qty = state.OrderQty[row][TotalColumn];
    if (Quantity(qty) == "0") continue;
    const std::string sum = Dollars(MoneyOf(state.OrderSum[row][TotalColumn]).dollars);
    if (English()) {
      line += (row == BuyRow ? "Buying " : "Selling ") + Shares(qty) + " for " + sum + ". ";
    } else {
      line += (row == BuyRow ? "Покупка: " : "Продажа: ") + Shares(qty) + " на " + sum + ". ";
    }
  }
  if (line.empty()) line = English() ? "No orders. " : "Заявок нет. ";
  return line + Standing(state);
}

std::string Warning(int company) {
  return (English() ? "You can't sell more than you hold: " : "Нельзя продать больше, чем есть: ") +
         CompanyName(company) + ".";
}

std::string Results(const GameState& state) {
  // The profit as the balance has it: the screen's is set to 0 after a loss.
  const double profit = state.Balance - state.InitialSum;
  const Money balance = MoneyOf(state.Balance);
  std::string verdict;
  if (state.Balance < 0) {
    const bool bankrupt = -state.Balance > state.InitialSum;
    verdict = English() ? (bankrupt ? "Bankrupt! Debt " : "Debt ")
                        : (bankrupt ? "Банкрот! Долг " : "Долг ");
  } else {
    verdict = English() ? "Cash " : "Наличность ";
  }
  std::string line = English() ? "Final results: " + Days(state.DaysPlayed) + " played. "
                               : "Результаты игры: игра шла " + Days(state.DaysPlayed) + ". ";
  line += (English() ? "Starting capital " : "Начальная сумма ") +
          Dollars(MoneyOf(state.InitialSum).dollars) + ". ";
  line += verdict + Dollars(balance.dollars) + ". ";
  return line + Capitalized(ProfitOrLoss(profit)) + ".";
}

bool Trading(const GameState& state) { return state.Day >= 1 && state.Day <= kLastDay; }
bool AtResults(const GameState& state) { return state.Day > kLastDay; }

std::string NothingYet() {
  return English() ? "The game has not started yet." : "Игра ещё не началась.";
}

}  // namespace spoken_words

using namespace spoken_words;  // NOLINT: this file's own helpers

Narration::Screen Narration::ScreenOf(const GameState& state) {
  if (AtResults(state)) return Screen::kResults;
  if (Trading(state)) return Screen::kTrading;
  // The graphics start records the screen's size after the title's key.
  return state.MaxX == 0 ? Screen::kTitle : Screen::kNone;
}

Narration::Seen Narration::Take(const GameState& state, int edit_row) {
  Seen seen;
  seen.day = state.Day;
  seen.last_key = state.LastKey;
  seen.edit_col = state.EditCol;
  seen.edit_row = edit_row;
  seen.cursor = state.CursorPos;
  seen.edit_text = state.EditText.str();
  for (int row : {BuyRow, SellRow}) {
    for (int i = 1; i <= CompanyCount; ++i) {
      seen.orders[static_cast<size_t>((row - 1) * CompanyCount + i - 1)] = state.OrderQty[row][i];
    }
  }
  return seen;
}

void Narration::Look(const GameState& state, int edit_row, int keys_read) {
  const Screen screen = ScreenOf(state);
  if (keys_read == keys_read_ && screen == screen_) return;
  // Between the two bytes of an extended key nothing has been answered yet.
  if (screen == Screen::kTrading && screen == screen_ && state.Day == seen_.day &&
      state.LastKey == 0) {
    return;
  }
  keys_read_ = keys_read;
  const Seen now = Take(state, edit_row);
  if (screen != screen_) {
    if (screen == Screen::kTitle) {
      Say(English() ? std::string(kGameName) + ", a stock exchange game. Press any key."
                    : std::string(kGameName) + ", биржевая игра. Нажмите любую клавишу.");
    } else if (screen == Screen::kTrading) {
      lines_.clear();
      Say(NewDay(state));
      Say(Field(now.edit_col, now.edit_row, now.edit_text));
    } else if (screen == Screen::kResults) {
      Say(Results(state));
    }
  } else if (screen == Screen::kTrading) {
    if (now.day != seen_.day) {
      lines_.clear();
      // A game played on is looked at first where it was cut off, its days before unsaid.
      if (now.day == seen_.day + 1) Say(DayClosed(state, seen_.day));
      Say(NewDay(state));
      Say(Field(now.edit_col, now.edit_row, now.edit_text));
    } else {
      SayKey(state, now);
    }
  }
  screen_ = screen;
  seen_ = now;
}

void Narration::SayKey(const GameState& state, const Seen& now) {
  const int key = now.last_key;
  const bool field_moved = now.edit_col != seen_.edit_col || now.edit_row != seen_.edit_row;
  // A refused close or end of the game leaves a blank as the key and the cursor where it was;
  // a typed blank moves the cursor on.
  const bool refused_close = key == kBlank && now.cursor == seen_.cursor;
  const bool committed = key == kEnter || key == kTab || field_moved ||
                         now.orders != seen_.orders ||
                         (refused_close && now.edit_text != seen_.edit_text);
  if (committed) Say(Totals(state));
  if (state.OversoldCompany != 0 && (key == kEnter || refused_close)) {
    Say(Warning(state.OversoldCompany));
  }
  if (field_moved) {
    Say(Field(now.edit_col, now.edit_row, now.edit_text));
  } else if ((key == kUp || key == kDown) && !committed) {
    // The sell row opens only on shares held.
    Say(CompanyName(now.edit_col) + (English() ? ": nothing to sell." : ": продавать нечего."));
  } else if (!committed && !refused_close && (EditKey(key) || now.edit_text != seen_.edit_text)) {
    Say(FieldText(now.edit_text));
  } else if (key == kHome || key == kLeft || key == kRight || key == kEnd) {
    Say((English() ? "Position " : "Позиция ") + std::to_string(now.cursor) +
        (English() ? " of 7." : " из 7."));
  }
}

void Narration::Say(std::string line) {
  // However many keys a look missed, the lines of one day are few; a game played on at once
  // keeps only the last ones.
  constexpr size_t kMostLines = 64;
  if (lines_.size() == kMostLines) lines_.erase(lines_.begin());
  lines_.push_back(std::move(line));
}

std::string Narration::TakeNews() {
  std::string news;
  for (const std::string& line : lines_) {
    if (!news.empty()) news += '\n';
    news += line;
  }
  lines_.clear();
  return news;
}

std::string SayCompany(const GameState& state, int company) {
  if (!Trading(state) && !AtResults(state)) return NothingYet();
  return Quotes(state, company) + ", " + Holding(state, company) + ".";
}

std::string SayCash(const GameState& state) {
  if (!Trading(state) && !AtResults(state)) return NothingYet();
  return Capitalized(Cash(state.Balance)) + ".";
}

std::string SayProfit(const GameState& state) {
  if (!Trading(state) && !AtResults(state)) return NothingYet();
  return Capitalized(ProfitOrLoss(state.Balance - state.InitialSum)) + ".";
}

std::string SayScreen(const GameState& state) {
  std::string label(kGameName);
  if (AtResults(state)) return label + (English() ? ": final results" : ": результаты игры");
  if (Trading(state)) {
    return label + (English() ? ": trading day " : ": торговый день ") + std::to_string(state.Day);
  }
  if (state.MaxX == 0) return label + (English() ? ": title" : ": заставка");
  return label;
}

}  // namespace kotir
