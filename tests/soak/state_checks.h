// The invariants of the order book and the accounting, checked on the game's state at every
// point where the harness logs it (before each key read and at the end of the run).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/state/game_state.h"

namespace kotir::soak {

// One game's states, in order; what a state must agree with depends on those before it.
class StateChecker {
 public:
  void Check(const GameState& g);

  uint64_t states_checked() const { return states_; }
  uint64_t fault_count() const { return fault_count_; }
  // The first faults found, each with the state and day it was found at.
  const std::vector<std::string>& faults() const { return faults_; }
  // The last trading day seen, 0 before the first.
  int last_day() const { return last_day_; }
  bool ended() const { return ended_; }

 private:
  void Expect(bool holds, const std::string& what);
  void CheckTrading(const GameState& g, int day);
  void CheckBook(const GameState& g, int day);
  void CheckNewDay(const GameState& g);
  void CheckSameDay(const GameState& g);
  void CheckEnd(const GameState& g);

  uint64_t states_ = 0;
  uint64_t fault_count_ = 0;
  std::vector<std::string> faults_;
  int day_ = 0;  // of the state being checked, for the messages
  int last_day_ = 0;
  bool ended_ = false;
  // What the current day opened with, and what the closed days left.
  Array1<double, 4> day_bid_, day_ask_, day_held_;
  std::array<std::optional<double>, 501> closed_flow_{};
};

}  // namespace kotir::soak
