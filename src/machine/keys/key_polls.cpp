// The pace of the key polls and the keys on their way to the game.
#include "machine/keys/key_polls.h"

namespace kotir {

bool KeyPolls::Poll(KeySink& keys) {
  ++polls_;
  answering_key_ = key_handed_;
  key_handed_ = false;
  Deliver(keys);
  if (--polls_to_look_ == 0) {
    polls_to_look_ = polls_per_look_;
    return true;
  }
  return answering_key_;
}

void KeyPolls::Deliver(KeySink& keys) {
  if (!waiting()) return;  // on every key poll: keep it cheap
  for (const KeyEvent& key : arrived_) keys.Push(key);
  keys_handed_ += arrived_.size();
  key_handed_ = key_handed_ || !arrived_.empty();
  arrived_.clear();
  if (break_arrived_) keys.RequestBreak();
  break_arrived_ = false;
}

KeyPolls::Time KeyPolls::Look(Time now) {
  if (now > Due() + kPaceSlack) {
    pace_start_ = now;
    pace_first_poll_ = polls_;
  }
  return Due();
}

}  // namespace kotir
