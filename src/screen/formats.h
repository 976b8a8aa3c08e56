// The fixed-width number texts of the trading screen. Every step that lengthens a text cuts
// it to 11 characters, the size of the buffer the displays share.
#pragma once

#include <string>
#include <string_view>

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

// What a display draws of a grouped text, in the run's language: the original's "." between
// the groups in Russian, "," in English, where "000.031" reads as three cents. The game's own
// text (the edit buffer, part of its state) stays the original's in both.
std::string ShownGroups(std::string_view grouped);
// A money display: in English a negative amount is a minus and the magnitude's groups
// ("-00,000,640") rather than the original's sign among the zeros ("000.00-.640").
std::string ShownMoney(double money);
// The results' amount after its label, seven cells: the original's "-1234$" in Russian, the
// magnitude as "$1234" in English, whose labels say which way it goes.
std::string ResultsAmount(double value);

}  // namespace kotir
