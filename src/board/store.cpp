// What both stores share.
#include "board/store.h"

namespace kotir {

KeptGame KeptFrom(const NewGame& game) {
  KeptGame kept;
  kept.id = game.id;
  kept.date = game.date;
  kept.name = game.name;
  kept.days = game.days;
  kept.balance = game.balance;
  kept.profit = game.profit;
  return kept;
}

}  // namespace kotir
