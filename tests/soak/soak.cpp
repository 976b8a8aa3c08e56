// The soak's drivers and its run of games. A careful driver trades as a prudent player would:
// it types sensible quantities, never sells what it does not hold, keeps its debt well away
// from bankruptcy and closes day after day; a wild one presses anything at all.
#include "soak/soak.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <ostream>
#include <random>
#include <streambuf>

#include "devices/headless/headless_device.h"
#include "game/game_run.h"
#include "game/state/game_state.h"
#include "game/trade_day.h"
#include "soak/state_checks.h"

namespace kotir::soak {

namespace {

using Rng = std::mt19937_64;

// A game longer than this is cut short: no careful game needs as many, and a wild one that
// has run this long is stuck (oversold, say, with F2 and F10 refused) and teaches no more.
constexpr uint64_t kMaxCarefulGameKeys = 60000;
constexpr uint64_t kMaxWildGameKeys = 500;
// A careful driver keeps its cash above this share of the initial sum below zero; a debt
// beyond the whole initial sum is bankruptcy.
constexpr double kCarefulDebtShare = 0.6;
constexpr uint8_t kEnter = 13, kTab = 9, kEsc = 27, kBackspace = 8;

uint64_t Below(Rng& rng, uint64_t n) { return rng() % n; }

ScriptStep Key(uint8_t ascii, uint8_t scan = 0) {
  ScriptStep step;
  step.kind = ScriptStep::Kind::Key;
  step.key = {ascii, scan};
  return step;
}

ScriptStep Extended(uint8_t scan) { return Key(0, scan); }

// A quantity in halves, as the edit field takes it.
std::string QuantityKeys(double halves_quantity) {
  char text[32];
  if (halves_quantity == std::floor(halves_quantity)) {
    std::snprintf(text, sizeof text, "%.0f", halves_quantity);
  } else {
    std::snprintf(text, sizeof text, "%.1f", halves_quantity);
  }
  return text;
}

class Driver {
 public:
  Driver(Style style, uint64_t seed, uint64_t& keys_left)
      : style_(style), rng_(seed), keys_left_(keys_left) {
    // Half of the careful games trade briskly and play to the last day; the others trade
    // more each day and stop with F10 between day 150 and day 498.
    brisk_ = Below(rng_, 2) == 0;
    target_day_ = brisk_ ? kLastDay : static_cast<int>(150 + Below(rng_, 349));
    day_actions_ = NewDayActions();
  }

  std::optional<ScriptStep> Next() {
    const uint64_t most = style_ == Style::Careful ? kMaxCarefulGameKeys : kMaxWildGameKeys;
    if (keys_left_ == 0 || game_keys_ >= most) return std::nullopt;
    if (plan_.empty()) {
      if (style_ == Style::Careful) {
        PlanCareful();
      } else {
        PlanWild();
      }
    }
    ScriptStep step = plan_.front();
    plan_.pop_front();
    if (step.kind == ScriptStep::Kind::Key || step.kind == ScriptStep::Kind::Break) {
      --keys_left_;
      ++game_keys_;
    }
    if (step.kind == ScriptStep::Kind::Break) sent_break_ = true;
    return step;
  }

  uint64_t keys() const { return game_keys_; }
  bool sent_break() const { return sent_break_; }

 private:
  int NewDayActions() { return static_cast<int>(brisk_ ? Below(rng_, 3) : 1 + Below(rng_, 10)); }

  void Type(const std::string& text) {
    for (char c : text) plan_.push_back(Key(static_cast<uint8_t>(c)));
  }

  void Commit(double quantity) {
    plan_.push_back(Key(kEsc));
    Type(QuantityKeys(quantity));
    plan_.push_back(Key(kEnter));
  }

  // Keys that change nothing but the cursor, or are refused.
  ScriptStep HarmlessKey() {
    static constexpr uint8_t kCursor[] = {scan::Left, scan::Right, scan::Home, scan::End};
    static constexpr uint8_t kRefused[] = {scan::F1,   scan::F3,   scan::F5, scan::F9,
                                           scan::PgUp, scan::PgDn, scan::Ins};
    switch (Below(rng_, 3)) {
      case 0:
        return Extended(kCursor[Below(rng_, std::size(kCursor))]);
      case 1:
        return Extended(kRefused[Below(rng_, std::size(kRefused))]);
      default:
        return Key(static_cast<uint8_t>('a' + Below(rng_, 26)));
    }
  }

  // Buys on the buy cell of `c`, never so little that the day's sales would oversell, nor so
  // much that the cash would fall below the careful limit.
  bool Buy(int c) {
    const double least = std::max(0.0, G.OrderQty[SellRow][c] - G.HeldAtDayStart[c]);
    const double cash = G.Balance + G.OrderSum[BuyRow][c] + kCarefulDebtShare * G.InitialSum;
    const double most = std::floor(cash / G.AskPrice[c] * 2) / 2;
    if (most < least) return false;
    const double extra = std::min(most - least, 40.0);
    const double halves = static_cast<double>(Below(rng_, static_cast<uint64_t>(2 * extra) + 1));
    // Mostly whole shares, now and then a half.
    const double quantity = least + (Below(rng_, 5) == 0 ? halves / 2 : std::floor(halves / 2));
    Commit(quantity);
    return true;
  }

  // Sells at most what is held on the sell cell of `c`: all of it when cash is short.
  void Sell(int c, bool short_of_cash) {
    const double held = G.HeldAtDayStart[c] + G.OrderQty[BuyRow][c];
    const auto halves = static_cast<uint64_t>(std::floor(std::max(0.0, held) * 2));
    Commit((short_of_cash ? static_cast<double>(halves)
                          : static_cast<double>(Below(rng_, halves + 1))) /
           2);
  }

  void PlanCareful() {
    if (G.Day == 0 || G.Day >= 500) {  // the title or the results
      plan_.push_back(Key(kEnter));
      return;
    }
    const int c = G.EditCol;
    const bool buy_row = EditRow == BuyRow;
    if (G.OversoldCompany != 0) {
      // Not of its own making, but it can be mended only by buying on that company's row.
      if (!(buy_row && c == G.OversoldCompany && Buy(c))) plan_.push_back(Key(kTab));
      return;
    }
    if (G.FieldModified != 0) {
      plan_.push_back(Key(kEnter));
      return;
    }
    if (G.Day >= target_day_ && target_day_ < kLastDay) {
      plan_.push_back(Below(rng_, 4) == 0 ? Key('D') : Extended(scan::F10));
      return;
    }
    if (actions_today_ >= day_actions_) {
      plan_.push_back(Below(rng_, 4) == 0 ? Key('<') : Extended(scan::F2));
      actions_today_ = 0;
      day_actions_ = NewDayActions();
      return;
    }
    ++actions_today_;
    const bool short_of_cash = G.Balance < -0.4 * G.InitialSum;
    if (short_of_cash) {
      // To the sell cell of a company held, and sell it all.
      if (!buy_row) {
        Sell(c, true);
      } else if (G.Holding[c] > 0) {
        plan_.push_back(Extended(scan::Down));
      } else {
        plan_.push_back(Key(kTab));
      }
      return;
    }
    switch (Below(rng_, 10)) {
      case 0:
      case 1:
      case 2:
      case 3:
        if (!buy_row) {
          Sell(c, false);
        } else if (!Buy(c)) {
          plan_.push_back(Key(kTab));
        }
        break;
      case 4:
      case 5:
        plan_.push_back(Key(kTab));
        break;
      case 6:
      case 7:
        plan_.push_back(Extended(Below(rng_, 2) == 0 ? scan::Up : scan::Down));
        break;
      default:
        plan_.push_back(HarmlessKey());
        break;
    }
  }

  void PlanWild() {
    static constexpr uint8_t kEditing[] = {kEnter, kTab, kEsc, kBackspace};
    static constexpr uint8_t kMoves[] = {scan::Up,   scan::Down, scan::Left, scan::Right,
                                         scan::Home, scan::End,  scan::Del};
    const uint64_t r = Below(rng_, 10000);
    if (r < 3000) {
      static constexpr char kTyped[] = "0123456789. ";
      plan_.push_back(Key(static_cast<uint8_t>(kTyped[Below(rng_, 12)])));
    } else if (r < 4500) {
      plan_.push_back(Key(kEditing[Below(rng_, std::size(kEditing))]));
    } else if (r < 6000) {
      plan_.push_back(Extended(kMoves[Below(rng_, std::size(kMoves))]));
    } else if (r < 6300) {
      plan_.push_back(Extended(scan::F2));
    } else if (r < 6360) {
      plan_.push_back(Extended(scan::F10));
    } else if (r < 7800) {
      plan_.push_back(
          Key(static_cast<uint8_t>(1 + Below(rng_, 255)), static_cast<uint8_t>(Below(rng_, 256))));
    } else if (r < 9000) {
      plan_.push_back(Extended(static_cast<uint8_t>(1 + Below(rng_, 255))));
    } else if (r < 9980) {
      // A whole number committed, now and then of up to seven digits: large orders and debts.
      plan_.push_back(Key(kEsc));
      const uint64_t digits = 1 + Below(rng_, r < 9300 ? 7 : 3);
      for (uint64_t i = 0; i < digits; ++i) {
        plan_.push_back(Key(static_cast<uint8_t>('0' + Below(rng_, 10))));
      }
      plan_.push_back(Key(Below(rng_, 2) == 0 ? kEnter : kTab));
    } else if (r < 9998) {
      // Polls that find no key, so that the ticker moves on.
      ScriptStep idle;
      idle.kind = ScriptStep::Kind::Idle;
      idle.idle_polls = 1 + Below(rng_, 30000);
      plan_.push_back(idle);
    } else {
      ScriptStep brk;
      brk.kind = ScriptStep::Kind::Break;
      plan_.push_back(brk);
    }
  }

  Style style_;
  Rng rng_;
  uint64_t& keys_left_;
  uint64_t game_keys_ = 0;
  bool sent_break_ = false;
  std::deque<ScriptStep> plan_;
  bool brisk_ = false;
  int target_day_ = kLastDay;
  int day_actions_ = 1;
  int actions_today_ = 0;
};

// The log's lines are not kept: the states are checked as they are logged.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override { return n; }
};

const char* StyleName(Style style) { return style == Style::Careful ? "careful" : "wild"; }

void PlayGame(Style style, uint64_t seed, uint64_t& keys_left, SoakFigures& figures) {
  Driver driver(style, seed, keys_left);
  StateChecker checker;
  DiscardBuffer discard;
  std::ostream log(&discard);
  Rng clock(seed ^ 0x9E3779B97F4A7C15ull);
  HeadlessOptions options;
  options.time_of_day =
      TimeOfDay{static_cast<int>(Below(clock, 24)), static_cast<int>(Below(clock, 60)),
                static_cast<int>(Below(clock, 60)), static_cast<int>(Below(clock, 100))};
  options.log = &log;
  options.state_fields = [&checker] {
    checker.Check(G);
    return std::string();
  };
  options.next_step = [&driver] { return driver.Next(); };
  HeadlessDevice device(std::move(options));
  int exit_code = 0;
  try {
    exit_code = RunGame(device);
  } catch (const RunStop& stop) {
    exit_code = stop.exit_code;
  }

  const int game = ++figures.games;
  ++(style == Style::Careful ? figures.careful_games : figures.wild_games);
  figures.keys += driver.keys();
  figures.states += checker.states_checked();
  figures.days += static_cast<uint64_t>(checker.last_day());
  figures.longest_game_days = std::max(figures.longest_game_days, checker.last_day());
  const std::string where = "game " + std::to_string(game) + " (" + StyleName(style) + ", " +
                            std::to_string(driver.keys()) + " keys): ";
  std::vector<std::string> faults = checker.faults();
  uint64_t fault_count = checker.fault_count();
  switch (exit_code) {
    case 0:
      if (!checker.ended()) {
        faults.push_back("exit code 0 without the results");
        ++fault_count;
      } else if (G.Day == 500) {
        ++figures.by_day_499;
      } else if (G.LastKey == 68) {
        ++figures.by_f10;
      } else {
        ++figures.by_bankruptcy;
      }
      break;
    case 255:
      ++figures.by_break;
      if (!driver.sent_break()) {
        faults.push_back("exit code 255 without a break");
        ++fault_count;
      }
      break;
    case kReplayStopExitCode:
      ++figures.cut;
      break;
    default:
      faults.push_back("exit code " + std::to_string(exit_code));
      ++fault_count;
  }
  figures.fault_count += fault_count;
  for (const std::string& fault : faults) {
    if (figures.faults.size() < 20) figures.faults.push_back(where + fault);
  }
}

}  // namespace

std::string SoakFigures::Summary() const {
  char text[512];
  std::snprintf(text, sizeof text,
                "seed %llu: %llu keys, %d games (%d careful, %d wild), %llu states checked, "
                "%llu days, longest game %d days; ended by F10 %d, bankruptcy %d, day 499 %d, "
                "Ctrl-Break %d, cut short %d; faults %llu",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(keys), games,
                careful_games, wild_games, static_cast<unsigned long long>(states),
                static_cast<unsigned long long>(days), longest_game_days, by_f10, by_bankruptcy,
                by_day_499, by_break, cut, static_cast<unsigned long long>(fault_count));
  return text;
}

SoakFigures RunSoak(const SoakPlan& plan) {
  SoakFigures figures;
  figures.seed = plan.seed;
  Rng games(plan.seed);
  uint64_t careful_left = 0, wild_left = 0;
  switch (plan.style) {
    case Style::Careful:
      careful_left = plan.keys;
      break;
    case Style::Wild:
      wild_left = plan.keys;
      break;
    case Style::Both:
      careful_left = plan.keys / 2;
      wild_left = plan.keys - careful_left;
      break;
  }
  bool careful_next = true;
  while (careful_left + wild_left > 0) {
    const bool careful = careful_left > 0 && (careful_next || wild_left == 0);
    careful_next = !careful;
    PlayGame(careful ? Style::Careful : Style::Wild, games(), careful ? careful_left : wild_left,
             figures);
  }
  return figures;
}

}  // namespace kotir::soak
