// The pace of the key polls and the keys on their way to the game.
#include "machine/keys/key_polls.h"

namespace kotir {

bool KeyPolls::Poll(KeySink& keys) {
  ++polls_;
  answering_key_ = key_handed_;
  key_handed_ = false;
  if (polls_ >= hand_at_) Deliver(keys);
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
  hand_at_ = 0;
}

void KeyPolls::Skip(uint64_t polls) {
  polls_ += polls;
  if (polls < polls_to_look_) {
    polls_to_look_ -= polls;
  } else {
    polls_to_look_ = polls_per_look_ - (polls - polls_to_look_) % polls_per_look_;
  }
  answering_key_ = false;
}

KeyPolls::Time KeyPolls::Look(Time now) {
  if (now > Due() + kPaceSlack) {
    pace_start_ = now;
    pace_first_poll_ = polls_;
  }
  return Due();
}

void KeyPolls::StartSleep(Time now) {
  sleep_from_ = now;
  const uint64_t next_look = polls_ + polls_to_look_;
  if (now > DueOf(next_look) + kPaceSlack) {
    pace_start_ = now;
    pace_first_poll_ = next_look;
  }
}

uint64_t KeyPolls::LookTaking(Time at) const {
  // The next look's wait ends when it is due, or at once when the polls run behind; every
  // later one when it is due, the pace being no more than the slack behind.
  const uint64_t next_look = polls_ + polls_to_look_;
  if (at <= std::max(DueOf(next_look), sleep_from_)) return next_look;
  const Time run = static_cast<int64_t>(polls_per_look_) * kPollPeriod;
  const auto runs = static_cast<uint64_t>((at - DueOf(next_look) + run - Time(1)) / run);
  return next_look + runs * polls_per_look_;
}

}  // namespace kotir
