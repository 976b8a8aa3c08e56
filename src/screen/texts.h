// Every text the game draws or prints, in Russian (the original's, exact) and in English, and
// the choice between them, made once per run before the game starts.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "base/text/language.h"

namespace kotir {

enum class TextId : int {
  // The title picture, drawn into its file by the build (the game only shows that file).
  kTitlePicture,  // the file's name
  kTitleSubtitle,
  kTitlePrompt,
  // The picture kit's and the graphics start's console lines (the original's are English).
  kPcxSetDisplayError,
  kPcxSetModeError,
  kPcxGetFilePaletteError,
  kPcxSetDisplayPaletteError,
  kPcxFileDisplayError,
  kGraphicsError,
  kDriverPathPrompt,
  // The caption panels over the ovals, two lines each.
  kDayCaption1,
  kDayCaption2,
  kCashCaption1,
  kCashCaption2,
  kDebtCaption1,
  kDebtCaption2,
  kProfitCaption1,
  kProfitCaption2,
  // The order table's row labels and the total column's heading.
  kBuyLabel,
  kSellLabel,
  kQuantityLabel,
  kSumLabel,
  kTotalHeading,
  // Under each company's name.
  kPriceHeading,
  kBidLabel,
  kAskLabel,
  kHoldingLabel,
  // The chart's day axis, caption and legend.
  kChartDayAxis1,
  kChartDayAxis2,
  kChartCaption,
  kLegendCosts,
  kLegendReceipts1,
  kLegendReceipts2,
  kLegendProfit,
  // The ticker's help line, and the oversell warning, which the company's number follows.
  kHelpText,
  kOversellWarning,
  // The results screen: its title, the row labels (each followed by its number), the credit.
  kResultsTitle,
  kDaysLabel,
  kInitialSumLabel,
  kCashLabel,
  kDebtLabel,
  kBankruptLabel,
  kProfitLabel,
  kLossLabel,  // the profit's row when the game lost money
  kCreditLine,
  kCount
};

inline constexpr size_t kTextCount = static_cast<size_t>(TextId::kCount);

// All texts of one language, in CP866, indexed by TextId.
using TextSet = std::array<std::string, kTextCount>;

const TextSet& TextsOf(Language language);
// The text in `language`, CP866.
const std::string& TextIn(Language language, TextId id);

// The run's texts: those of `language` from here on (Russian until a run chooses).
void UseLanguage(Language language);
Language CurrentLanguage();
// The run's text, CP866.
const std::string& Text(TextId id);

// Any set in place of the run's, for the tests that measure each text's room; UseLanguage
// puts a language's own set back.
void UseTextSet(const TextSet& texts);

}  // namespace kotir
