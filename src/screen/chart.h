// The performance chart: its grid and the three segments of each closed day.
#pragma once

namespace kotir {

void DrawChartGrid(int first);
void PlotDay();

}  // namespace kotir
