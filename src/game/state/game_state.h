// GameState: the one set of variables that every routine of the game reads and writes.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "game/state/text.h"
#include "machine/kits/exit_chain.h"

namespace kotir {

// An array indexed from 1 to N, as the game's tables are.
template <typename T, int N>
class Array1 {
 public:
  constexpr Array1() = default;
  constexpr Array1(std::initializer_list<T> values) {
    int i = 0;
    for (const T& v : values) items_[i++] = v;
  }
  constexpr T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return items_[i - 1];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return items_[i - 1];
  }
  static constexpr int size() { return N; }

 private:
  std::array<T, N> items_{};
};

inline constexpr int CompanyCount = 4;
inline constexpr int BuyRow = 1;
inline constexpr int SellRow = 2;
inline constexpr int TotalColumn = 5;
inline constexpr int kLastDay = 499;  // the loop runs while Day < 500

struct GameState {
  // Money, days and market.
  double InitialSum = 0;
  int16_t Day = 0;
  int16_t DaysPlayed = 0;
  std::array<double, 501> DailyFlow{};  // [0..500]
  double Balance = 0;
  double Profit = 0;
  static constexpr Array1<double, 4> BasePrice{39, 79, 100, 30};
  Array1<double, 4> PrevBid;
  Array1<double, 4> Shock;
  Array1<double, 4> BidPrice;
  Array1<double, 4> AskPrice;

  // Holdings and orders.
  Array1<double, 4> HeldAtDayStart;
  Array1<double, 4> Holding;
  Array1<Array1<double, 5>, 2> OrderQty;  // [row][column]
  Array1<Array1<double, 5>, 2> OrderSum;
  int16_t OversoldCompany = 0;

  // Edit dialogue.
  int16_t EditCol = 0;
  int16_t CursorPos = 0;
  BoundedText<11> EditText;
  int16_t FieldModified = 0;
  uint8_t LastKey = 0;

  // Chart, ticker and screen.
  int16_t ChartPage = 0;
  Array1<int16_t, 3> ChartPrevY;
  Array1<int16_t, 3> ChartCurY;
  int16_t ChartOriginX = 0;
  int16_t ChartOriginY = 0;
  BoundedText<255> TickerText;
  int16_t TickerFrom = 0;
  int16_t TickerTo = 0;
  int16_t TickerCounter = 0;
  uint16_t MaxX = 0;
  uint16_t MaxY = 0;
  Array1<int16_t, 5> ColumnX;
  int16_t BidRowY = 0;
  int16_t AskRowY = 0;
  int16_t HoldingRowY = 0;
  Array1<int16_t, 2> OrderRowY;
  // Lines of exactly 7 CP866 characters (the names are Latin, so ASCII).
  static constexpr Array1<Array1<const char*, 4>, 4> CompanyNameLines{
      {" Bank  ", "  of   ", "America", "       "},
      {" Coca  ", "       ", " Cola  ", "       "},
      {"Hitachi", "       ", "       ", "       "},
      {"General", "       ", "Motors ", "       "}};
  static constexpr Array1<int16_t, 5> TextColor{9, 11, 10, 12, 14};
  static constexpr Array1<int16_t, 5> BackColor{15, 8, 8, 15, 14};

  // Start-up.
  std::array<uint8_t, 20000> PcxBuffer{};
  std::array<uint8_t, 800> PcxPalette{};
  int16_t PcxResult = 0;
  ExitHandler SavedExitProc = nullptr;
};

// The game's one instance, one a thread, so that a server may replay games on several at
// once. Before start-up every field is 0 and every text empty.
extern constinit thread_local GameState G;

}  // namespace kotir
