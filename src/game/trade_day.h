// The keyboard dialogue of one trading day, its edit field and the commit of the field.
#pragma once

#include <cstdint>

namespace kotir {

// Row of the cell under the edit field; TradeDay's own, read by CommitField.
extern constinit thread_local int16_t EditRow;

void TradeDay();
void DrawEditField(int row);
void CommitField();

}  // namespace kotir
