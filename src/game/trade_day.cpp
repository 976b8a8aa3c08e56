// The keyboard dialogue of one trading day: the poll loop, the key table, the edit field and
// the commit of its text into the order table.
#include "game/trade_day.h"

#include <optional>
#include <string_view>

#include "base/text/decimal.h"
#include "game/accounting.h"
#include "game/state/game_state.h"
#include "machine/seam/platform.h"
#include "machine/seam/surface.h"
#include "screen/chart.h"
#include "screen/displays.h"
#include "screen/formats.h"
#include "screen/layout.h"
#include "screen/sounds.h"
#include "screen/ticker.h"

namespace kotir {

constinit thread_local int16_t EditRow = 0;

namespace {

constexpr int kFieldWidth = 7;  // editable positions of the field
constexpr uint8_t kBlank = 32;

namespace code {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Point = 46, Zero = 48, Nine = 57;
constexpr uint8_t F2 = 60, F10 = 68, Home = 71, Up = 72, Left = 75, Right = 77, End = 79, Down = 80,
                  Del = 83;
}  // namespace code

// Fills a rectangle the game's way: a viewport over it and a flood fill from its corner.
void FillRect(int x1, int y1, int x2, int y2, int color) {
  Gfx().SetViewPort(x1, y1, x2, y2, ClipOn);
  Gfx().SetFillStyle(SolidFill, color);
  Gfx().FloodFill(0, 0, 5);
  ResetViewport();
}

struct Reading {
  std::optional<double> value;  // set when the whole text reads
  size_t error_pos = 0;         // otherwise the first character that does not fit, from 1
};

// Leading blanks, then digits with at most one point; the point may stand first or last.
Reading ReadQuantity(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const size_t start = pos;
  bool point_seen = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !point_seen) {
      point_seen = true;
      continue;
    }
    return {std::nullopt, pos + 1};
  }
  const std::string_view number = text.substr(start);
  if (number == ".") return {0.0, 0};
  return {ReadDecimal(number).value_or(0), 0};
}

bool BlankOnly(std::string_view text) { return text.find_first_not_of(' ') == text.npos; }

void ReloadField() { G.EditText = QuantityText(G.OrderQty[EditRow][G.EditCol]); }

// The displays format in EditText, so every path that goes on editing reloads the field after.
void CommitSequence() {
  CommitField();
  Recalculate();
  ShowProfit();
  ShowBalance();
}

int NextPos(int pos) { return pos % kFieldWidth + 1; }

void TypeCharacter() {
  ClickSound();
  G.EditText.Delete(G.CursorPos);
  G.EditText.Insert(G.CursorPos, static_cast<char>(G.LastKey));
  G.CursorPos = NextPos(G.CursorPos);
  DrawEditField(EditRow);
  G.FieldModified = 1;
}

bool IsPageTurnDay(int day) { return day >= 51 && day <= 451 && (day - 1) % 50 == 0; }

// F2 and F10 first commit a pending edit; while a company is oversold they are refused and
// the day goes on. Returns true when refused.
bool RefusedWhileOversold() {
  const bool committed = G.FieldModified == 1;
  if (committed) CommitSequence();
  if (G.OversoldCompany == 0) return false;
  if (committed) ReloadField();
  OversellWarning();
  G.LastKey = kBlank;
  return true;
}

void CloseDay() {
  for (int i = 0; i < 4; ++i) ClickSound();
  if (RefusedWhileOversold()) return;
  if (IsPageTurnDay(G.Day)) {
    ++G.ChartPage;
    DrawChartGrid(G.Day - 1);
  }
  PlotDay();
  // A debt equal to the initial sum is still no bankruptcy.
  if (G.Balance < 0 && -G.Balance > G.InitialSum) {
    G.DaysPlayed = G.Day;
    G.Day = 500;
  }
}

void EndGame() {
  if (RefusedWhileOversold()) return;
  G.DaysPlayed = G.Day;
  G.Day = 500;
}

void MoveVertically() {
  ClickSound();
  // Holding as of the last Recalculate: an uncommitted purchase does not open the sell row.
  if (EditRow == BuyRow && G.Holding[G.EditCol] <= 0) {
    ErrorSound();
    return;
  }
  CommitSequence();
  EditRow = EditRow == BuyRow ? SellRow : BuyRow;
  ReloadField();
  DrawEditField(EditRow);
}

void Dispatch() {
  // Character codes and scan codes share one dispatch, as they always did: '<' is F2, 'D' F10.
  const uint8_t test = (G.LastKey == code::Point || G.LastKey == kBlank) ? code::Zero : G.LastKey;
  if (test >= code::Zero && test <= code::Nine) {
    TypeCharacter();
    return;
  }
  switch (test) {
    case code::Backspace:
      ClickSound();
      if (G.CursorPos > 1) {
        --G.CursorPos;
        G.EditText.Delete(G.CursorPos);
        DrawEditField(EditRow);
      }
      break;
    case code::Tab:
      ClickSound();
      CommitSequence();
      EditRow = BuyRow;
      G.EditCol = G.EditCol % CompanyCount + 1;
      ReloadField();
      DrawEditField(EditRow);
      break;
    case code::Enter:
      ClickSound();
      CommitSequence();
      G.FieldModified = 0;
      ReloadField();
      DrawEditField(EditRow);
      if (G.OversoldCompany != 0) OversellWarning();
      break;
    case code::Esc:
      ClickSound();
      G.CursorPos = 1;
      G.EditText = "";
      DrawEditField(EditRow);
      break;
    case code::F2:
      CloseDay();
      break;
    case code::F10:
      EndGame();
      break;
    case code::Home:
      ClickSound();
      G.CursorPos = 1;
      DrawEditField(EditRow);
      break;
    case code::Up:
    case code::Down:
      MoveVertically();
      break;
    case code::Left:
      ClickSound();
      G.CursorPos = G.CursorPos == 1 ? kFieldWidth : G.CursorPos - 1;
      DrawEditField(EditRow);
      break;
    case code::Right:
      ClickSound();
      G.CursorPos = NextPos(G.CursorPos);
      DrawEditField(EditRow);
      break;
    case code::End:
      ClickSound();
      G.CursorPos = kFieldWidth;
      DrawEditField(EditRow);
      break;
    case code::Del:
      ClickSound();
      G.EditText.Delete(G.CursorPos);
      DrawEditField(EditRow);
      break;
    default:
      ErrorSound();
      break;
  }
}

}  // namespace

void TradeDay() {
  G.LastKey = kBlank;
  EditRow = BuyRow;
  DrawEditField(EditRow);
  // Taken once: the wait polls the keys some hundred thousand times a second.
  Console& con = Con();
  while (G.LastKey != code::F2 && G.LastKey != code::F10) {
    for (;;) {
      ShowTicker();
      if (con.KeyPressed()) break;
      // Polls certain to find no key are counted at once, up to the ticker's next step: the
      // same polls and steps as one by one, for a replay played on at full speed.
      if (const int room = kPollsPerTickerStep - 1 - G.TickerCounter; room > 0) {
        G.TickerCounter = static_cast<int16_t>(
            G.TickerCounter + static_cast<int>(con.TakeQuietPolls(static_cast<uint32_t>(room))));
      }
    }
    G.LastKey = con.ReadKey();
    if (G.LastKey == 0) G.LastKey = con.ReadKey();
    Dispatch();
  }
}

void DrawEditField(int row) {
  const int x = G.ColumnX[G.EditCol];
  const int y = G.OrderRowY[row];
  const int p = G.CursorPos;
  const int cursor_x = x + 8 * (p - 1);
  FillRect(x, y, x + 55, y + 7, GameState::BackColor[G.EditCol]);
  Gfx().SetColor(GameState::TextColor[G.EditCol]);
  Gfx().OutTextXY(x, y, G.EditText);
  // The block cursor reaches one pixel to the left of its character cell.
  FillRect(cursor_x - 1, y, cursor_x + 7, y + 7, 8);
  const char under_cursor = static_cast<size_t>(p) <= G.EditText.size() ? G.EditText.at(p) : ' ';
  Gfx().SetColor(15);
  Gfx().OutTextXY(cursor_x, y, std::string_view(&under_cursor, 1));
  ResetViewport();
}

void CommitField() {
  if (BlankOnly(G.EditText)) G.EditText = "0";
  Reading reading = ReadQuantity(G.EditText);
  // Each round deletes one character, so this ends within the length of the text.
  while (!reading.value) {
    G.EditText.Delete(reading.error_pos);
    if (BlankOnly(G.EditText)) G.EditText = "0";
    reading = ReadQuantity(G.EditText);
  }
  CommitCell(EditRow, G.EditCol, *reading.value);
}

}  // namespace kotir
