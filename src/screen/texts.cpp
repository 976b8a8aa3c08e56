// The two text sets. The Russian texts are the original's, byte for byte once in CP866; the
// English ones are written to the same room: each draws inside the cells its Russian text
// fills, a number after a label keeps its cell, and the help line keeps its length, since the
// ticker's window moves by characters and the window is game state.
#include "screen/texts.h"

#include <iterator>
#include <string_view>

#include "base/formats/cp866.h"

namespace kotir {

namespace {

struct Entry {
  TextId id;
  std::string_view russian, english;
};

// The original's console lines were English already; they stay as they were in both sets.
constexpr Entry kEntries[] = {
    {TextId::kTitlePicture, "Kotir.PCX", "Kotir-en.PCX"},
    {TextId::kTitleSubtitle, "БИРЖЕВАЯ ИГРА", "STOCK EXCHANGE GAME"},
    {TextId::kTitlePrompt, "Нажмите любую клавишу", "Press any key"},
    {TextId::kPcxSetDisplayError, "pcxSetDisplay error: ", "pcxSetDisplay error: "},
    {TextId::kPcxSetModeError, "pcxSetMode error: ", "pcxSetMode error: "},
    {TextId::kPcxGetFilePaletteError, "pcxGetFilePalette error: ", "pcxGetFilePalette error: "},
    {TextId::kPcxSetDisplayPaletteError,
     "pcxSetDisplayPalette error: ", "pcxSetDisplayPalette error: "},
    {TextId::kPcxFileDisplayError, "pcxFileDisplay error: ", "pcxFileDisplay error: "},
    {TextId::kGraphicsError, "Graphics error: ", "Graphics error: "},
    {TextId::kDriverPathPrompt, "Enter full path to BGI driver or type <Ctrl-Break> to quit:",
     "Enter full path to BGI driver or type <Ctrl-Break> to quit:"},
    {TextId::kDayCaption1, "Текущий", ""},
    {TextId::kDayCaption2, " День", "  Day"},
    {TextId::kCashCaption1, "Текущий", ""},
    {TextId::kCashCaption2, "Остаток", " Cash"},
    {TextId::kDebtCaption1, "Текущий", ""},
    {TextId::kDebtCaption2, " Долг", " Debt"},
    {TextId::kProfitCaption1, "Текущая", ""},
    {TextId::kProfitCaption2, "Прибыль", " Profit"},
    {TextId::kBuyLabel, " ПОКУПАЕМ:", "      BUY:"},
    {TextId::kSellLabel, "  ПРОДАЕМ:", "     SELL:"},
    {TextId::kQuantityLabel, "количество ->", "    shares ->"},
    {TextId::kSumLabel, "  на сумму", "    amount"},
    {TextId::kTotalHeading, "ИТОГО", "TOTAL"},
    {TextId::kPriceHeading, " ЦЕНА", "PRICE"},
    {TextId::kBidLabel, "закупки", "sell at"},
    {TextId::kAskLabel, "продажи", "buy at"},
    {TextId::kHoldingLabel, "ИХ У ВАС", "YOU HOLD"},
    {TextId::kChartDayAxis1, "Текущий", ""},
    {TextId::kChartDayAxis2, " День", "  Day"},
    {TextId::kChartCaption, "Стоимостные характеристики по отношению к начальной сумме",
     "             Value as % of starting capital"},
    {TextId::kLegendCosts, "ЗАТРАТЫ", "SPENT"},
    {TextId::kLegendReceipts1, "ПОСТУП-", "RECEIV-"},
    {TextId::kLegendReceipts2, "ЛЕНИЯ", "ED"},
    {TextId::kLegendProfit, "ПРИБЫЛЬ", "PROFIT"},
    {TextId::kHelpText,
     "Клавишами управления курсором, \"Enter\", \"Tab\" пытайтесь подобрать оптимальный "
     "вариант.       Клавишей \"F2\" окончательный ввод.       \"F10\"-конец игры",
     "Use the arrow keys, Enter and Tab to set your orders.                      F2 confirms "
     "them and ends the day.                      F10 ends the game."},
    // The H and the N are Latin letters in the original text. The English one is followed by
    // the company's name, not its number (see OversellWarning).
    {TextId::kOversellWarning, "     Hельзя продать больше, чем есть ! Акция N ",
     "            You can't sell more than you hold ("},
    {TextId::kResultsTitle, "РЕЗУЛЬТАТЫ ИГРЫ", " FINAL RESULTS"},
    {TextId::kDaysLabel, "Количество дней    ", "Days played        "},
    {TextId::kInitialSumLabel, "Начальная сумма    ", "Starting capital   "},
    {TextId::kCashLabel, "Наличность         ", "Cash               "},
    {TextId::kDebtLabel, "ДОЛГ  !!!          ", "DEBT!              "},
    {TextId::kBankruptLabel, "БАНКРОТ !    Долг  ", "BANKRUPT! Debt:    "},
    {TextId::kProfitLabel, "Прибыль            ", "Profit             "},
    // The original shows a loss as a profit of 0; in English it is said.
    {TextId::kLossLabel, "Прибыль            ", "Loss               "},
    {TextId::kCreditLine, " Kotir port team (c) 2026 ", " Kotir port team (c) 2026 "},
};
static_assert(std::size(kEntries) == kTextCount, "one entry for every text");

constexpr bool InOrder() {
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    if (static_cast<size_t>(kEntries[i].id) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "the entries in the order of TextId");

TextSet MakeSet(Language language) {
  TextSet set;
  for (const Entry& entry : kEntries) {
    set[static_cast<size_t>(entry.id)] =
        Cp866(language == Language::kEnglish ? entry.english : entry.russian);
  }
  return set;
}

// Built at first use, so that no other file's start-up order matters; one a thread, as each
// thread runs a game of its own.
TextSet& RunTexts() {
  thread_local TextSet texts = TextsOf(kDefaultLanguage);
  return texts;
}
thread_local Language run_language = kDefaultLanguage;

}  // namespace

const TextSet& TextsOf(Language language) {
  static const TextSet russian = MakeSet(Language::kRussian);
  static const TextSet english = MakeSet(Language::kEnglish);
  return language == Language::kEnglish ? english : russian;
}

const std::string& TextIn(Language language, TextId id) {
  return TextsOf(language)[static_cast<size_t>(id)];
}

void UseLanguage(Language language) {
  run_language = language;
  RunTexts() = TextsOf(language);
}

Language CurrentLanguage() { return run_language; }

const std::string& Text(TextId id) { return RunTexts()[static_cast<size_t>(id)]; }

void UseTextSet(const TextSet& texts) { RunTexts() = texts; }

}  // namespace kotir
