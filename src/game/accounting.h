// The order book: holdings, totals, the day's cash flow, the balance and the profit.
#pragma once

namespace kotir {

// Rebuilds the accounts whole from the committed order tables and redraws the table.
void Recalculate();
// The money half of a commit: quantity q into the cell (row, col), col 1..4, and its sum.
void CommitCell(int row, int col, double q);

}  // namespace kotir
