// GameState as JSON members, in the order the fields are declared.
#include "game/state_log.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdio>
#include <utility>

#include "base/formats/cp866.h"
#include "base/text/decimal.h"
#include "game/state/game_state.h"

namespace kotir {

// Works byte by byte: quotes, backslashes and control characters are escaped, and the bytes of
// multi-byte UTF-8 sequences pass through unchanged.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be -48 there,
        // fall below 0x20 and be escaped as if it were a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string JsonReal(double value) {
  if (!std::isfinite(value)) return "null";
  return ShortestText(value);
}

namespace {

// Collects name and value pairs separated by commas, without the enclosing braces, which are left
// to the caller. The overloads of Put choose the JSON form from the static type of each field.
class Members {
 public:
  template <typename T>
  void Add(std::string_view name, const T& value) {
    if (!out_.empty()) out_ += ',';
    out_ += JsonString(name);
    out_ += ':';
    Put(value);
  }
  // Reals from `first` to `last`, both included.
  void AddReals(std::string_view name, const double* first, const double* last) {
    if (!out_.empty()) out_ += ',';
    out_ += JsonString(name);
    out_ += ":[";
    // The end is inclusive, so equal pointers still write one value: on day 0 the list holds
    // DailyFlow[0] alone.
    for (const double* p = first; p <= last; ++p) {
      if (p != first) out_ += ',';
      Put(*p);
    }
    out_ += ']';
  }
  std::string Take() { return std::move(out_); }

 private:
  void Put(double value) { out_ += JsonReal(value); }
  template <std::integral T>
  void Put(T value) {
    // Widened first, so that a uint8_t such as LastKey is written as a number: Enter gives 13.
    out_ += std::to_string(static_cast<long long>(value));
  }
  // Texts hold CP866 bytes.
  void Put(std::string_view cp866) { out_ += JsonString(Utf8FromCp866(cp866)); }
  void Put(const char* cp866) { Put(std::string_view(cp866)); }
  template <size_t N>
  void Put(const BoundedText<N>& text) {
    Put(std::string_view(text));
  }
  template <typename T, int N>
  void Put(const Array1<T, N>& items) {
    out_ += '[';
    for (int i = 1; i <= N; ++i) {
      if (i > 1) out_ += ',';
      // Overload resolution recurses here for nested tables: OrderQty becomes two lists of five,
      // the buy row before the sell row, with each row's total last.
      Put(items[i]);
    }
    out_ += ']';
  }

  std::string out_;
};

}  // namespace

// G is one a thread, so this must run on the thread that plays the game; on another it would
// describe that thread's own state.
std::string GameStateJsonFields() {
  Members m;
  m.Add("InitialSum", G.InitialSum);
  m.Add("Day", G.Day);
  m.Add("DaysPlayed", G.DaysPlayed);
  // Only the days so far: the rest of the table is zeros.
  const int last_day = std::clamp<int>(G.Day, 0, static_cast<int>(G.DailyFlow.size()) - 1);
  // The clamp is needed after an early end: TradeDay leaves Day at 500 and KotirMain's increment
  // makes it 501, one past the last element, index 500.
  m.AddReals("DailyFlow", &G.DailyFlow[0], &G.DailyFlow[last_day]);
  m.Add("Balance", G.Balance);
  m.Add("Profit", G.Profit);
  m.Add("BasePrice", GameState::BasePrice);
  m.Add("PrevBid", G.PrevBid);
  m.Add("Shock", G.Shock);
  m.Add("BidPrice", G.BidPrice);
  m.Add("AskPrice", G.AskPrice);

  m.Add("HeldAtDayStart", G.HeldAtDayStart);
  m.Add("Holding", G.Holding);
  m.Add("OrderQty", G.OrderQty);
  m.Add("OrderSum", G.OrderSum);
  m.Add("OversoldCompany", G.OversoldCompany);

  m.Add("EditCol", G.EditCol);
  m.Add("CursorPos", G.CursorPos);
  m.Add("EditText", G.EditText);
  m.Add("FieldModified", G.FieldModified);
  m.Add("LastKey", G.LastKey);

  m.Add("ChartPage", G.ChartPage);
  m.Add("ChartPrevY", G.ChartPrevY);
  m.Add("ChartCurY", G.ChartCurY);
  m.Add("ChartOriginX", G.ChartOriginX);
  m.Add("ChartOriginY", G.ChartOriginY);
  m.Add("TickerText", G.TickerText);
  m.Add("TickerFrom", G.TickerFrom);
  m.Add("TickerTo", G.TickerTo);
  m.Add("TickerCounter", G.TickerCounter);
  m.Add("MaxX", G.MaxX);
  m.Add("MaxY", G.MaxY);
  m.Add("ColumnX", G.ColumnX);
  m.Add("BidRowY", G.BidRowY);
  m.Add("AskRowY", G.AskRowY);
  m.Add("HoldingRowY", G.HoldingRowY);
  m.Add("OrderRowY", G.OrderRowY);
  m.Add("CompanyNameLines", GameState::CompanyNameLines);
  m.Add("TextColor", GameState::TextColor);
  m.Add("BackColor", GameState::BackColor);

  m.Add("PcxResult", G.PcxResult);
  return m.Take();
}

}  // namespace kotir
