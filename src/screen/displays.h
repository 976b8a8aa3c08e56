// The value displays of the trading screen; each builds its text in EditText.
#pragma once

namespace kotir {

void ShowDay();
void ShowBidPrice(int company);
void ShowChange(int company, double change_percent);
void ShowAskPrice(int company);
void ShowOrderTable();
void ShowProfit();
void ShowBalance();

}  // namespace kotir
