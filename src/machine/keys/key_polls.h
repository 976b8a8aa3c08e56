// The key polls of a device that runs in real time (the window, the page): their pace, and the
// keys that arrive from the device's events until a poll hands them to the game's queue.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "machine/seam/keyboard.h"

namespace kotir {

// The game's key loop polls as fast as it can and moves its ticker by the count of polls (a
// step every 20000), so the polls are paced at kPollPeriod each: a run of polls returns at
// once, then the device looks at its events and waits until the polls are due again. A key
// ends that wait early; the game answers it at once, and its next poll looks again and waits
// out the rest, so that keys, however fast they come, never put the polls ahead of their pace
// by more than one run.
class KeyPolls {
 public:
  // A time on the device's steady clock, from any fixed point.
  using Time = std::chrono::nanoseconds;

  static constexpr Time kPollPeriod = std::chrono::nanoseconds(9000);
  // Behind the pace by more than this (the game was drawing or sounding), the pace starts
  // afresh rather than rushing to catch up.
  static constexpr Time kPaceSlack = std::chrono::milliseconds(40);

  explicit KeyPolls(uint64_t polls_per_look)
      : polls_per_look_(polls_per_look), polls_to_look_(polls_per_look) {}

  // Keys from the device's events are appended here.
  std::vector<KeyEvent>& arrived() { return arrived_; }
  // Ctrl-Break, or what acts as it (closing the window, a signal).
  void Break() {
    break_arrived_ = true;
    break_seen_ = true;
  }
  bool break_seen() const { return break_seen_; }
  // Keys or a break have arrived that the game's queue has not been handed yet.
  bool waiting() const { return !arrived_.empty() || break_arrived_; }

  // One poll of the game's: hands over what has arrived (unless it is held for a later look).
  // True when the device is to look at its events now, with Look.
  bool Poll(KeySink& keys);
  // Hands over what has arrived (also for the device's key waits).
  void Deliver(KeySink& keys);
  // Keys handed over so far.
  uint64_t keys_handed() const { return keys_handed_; }
  // The game has drawn in answer to a key since its poll before: what it drew is to be shown
  // at once, not at its poll's time.
  bool answering_key() const { return answering_key_; }

  // At a look, `now`: until when the device is to wait for events.
  Time Look(Time now);
  // The device looks before its run is over (it has something to show when due): the run
  // after it is a whole one.
  void EndRun() { polls_to_look_ = polls_per_look_; }

  // How many of the polls after this one can neither hand anything over nor look: none when
  // keys wait or a key was just handed over (the poll after it looks), else up to `most`.
  uint64_t Quiet(uint64_t most) const {
    if (waiting() || key_handed_) return 0;
    return std::min(most, polls_to_look_ - 1);
  }
  // Polls that were answered without Poll; no more than Quiet or QuietUntilHanded said. A look
  // among them found nothing: the device slept through its wait.
  void Skip(uint64_t polls);
  // When the poll counted last is due: where a picture drawn before it belongs on the screen.
  Time Due() const { return DueOf(polls_); }
  Time DueOf(uint64_t poll) const {
    return pace_start_ +
           (static_cast<int64_t>(poll) - static_cast<int64_t>(pace_first_poll_)) * kPollPeriod;
  }

  // A device that sleeps through its looks rather than waking for each: the polls after this
  // one are answered without it while it sleeps until they are due, and a key that arrives
  // meanwhile is handed over at the very look that would have taken it had the device woken
  // for each (the first whose wait ends no earlier), so the game takes it at the same poll.
  //
  // The game takes up to `wanted` polls after this one before it draws. `now()` reads the
  // clock; `wait(until)` waits for events at most until then (less, for a frame to show),
  // putting keys that arrive into arrived() or calling Break. Returns how many of the polls
  // may be answered without the device: all, when none came, or those before the look that
  // hands over what came.
  template <typename Now, typename Wait>
  uint64_t SleepThrough(uint64_t wanted, Now now, Wait wait) {
    // Right after a key the next poll looks; keys waiting to be handed over go at once.
    if (key_handed_ || (waiting() && hand_at_ <= polls_)) return 0;
    if (!waiting()) {
      StartSleep(now());
      const Time until = DueOf(polls_ + wanted + 1);
      // Behind the pace, the polls are due at once, but what has come is looked at all the same.
      do {
        wait(until);
        if (waiting()) {
          hand_at_ = LookTaking(now());
          break;
        }
      } while (now() < until);
    }
    if (!waiting()) return wanted;
    return std::min(wanted, hand_at_ - polls_ - 1);
  }
  // The poll at which the next Poll hands over keys held for it: its look waited already.
  bool HeldForNext() const { return waiting() && hand_at_ == polls_ + 1; }

  uint64_t polls() const { return polls_; }

 private:
  uint64_t polls_per_look_;
  // Counted down rather than a remainder of polls_: a 64-bit division on every poll is most of
  // a poll's cost in the browser.
  uint64_t polls_to_look_;
  std::vector<KeyEvent> arrived_;
  bool break_arrived_ = false;  // not yet handed to the queue
  bool break_seen_ = false;     // ever: delays and line input end at once from then on

  uint64_t polls_ = 0;
  uint64_t pace_first_poll_ = 0;
  Time pace_start_{};
  uint64_t keys_handed_ = 0;
  uint64_t hand_at_ = 0;     // the poll that hands over the keys waiting; 0: the next one
  bool key_handed_ = false;  // since the last poll
  bool answering_key_ = false;
  Time sleep_from_{};  // when the device began to sleep

  // Behind the pace by more than the slack at the next look (the game was drawing or
  // sounding), the pace starts afresh there, as that look would have started it.
  void StartSleep(Time now);
  // The first look, from the next one, whose wait ends at or after `at`.
  uint64_t LookTaking(Time at) const;
};

}  // namespace kotir
