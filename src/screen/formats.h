// The fixed-width number texts of the trading screen. Every step that lengthens a text cuts
// it to 11 characters, the size of the buffer the displays share.
#pragma once

#include <string>

#include "game/state/text.h"

namespace kotir {

using NumberText = BoundedText<11>;

// v with exactly `decimals` decimals, rounded on its decimal digits with halves away from
// zero, a minus sign kept even when it rounds to 0, padded with blanks on the left to `width`.
NumberText FormatReal(double v, int width, int decimals);
NumberText FormatInt(long v, int width);
// Blanks before the last character become zeros.
NumberText ZeroFill(const NumberText& text);
// Inserts "." so that it becomes the p-th character.
NumberText DotGroup(const NumberText& text, int p);

NumberText DayText(long day);
NumberText PriceText(double price);
NumberText PercentText(double percent);
NumberText QuantityText(double quantity);
NumberText SumText(double sum);
NumberText MoneyText(double money);

}  // namespace kotir
