// Submissions a minute for each address: a bucket of `per_minute` tokens that fills again at
// that rate, so that a burst up to the rate passes and a steady sender gets the rate. Kept as
// the time the bucket is full again (the generic cell rate algorithm), in whole clock ticks, so
// that no rounding lets one more through. The clock is the caller's: tests need no waiting.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kotir {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // 0: no limit.
  explicit RateLimiter(int per_minute);

  // Takes a token for `address` at `now`; false when it has none left.
  bool Allow(const std::string& address, Clock::time_point now);

 private:
  // Full buckets hold nothing worth keeping: dropped when the table grows, so that many
  // addresses cannot grow it without bound.
  void DropFull(Clock::time_point now);

  int per_minute_;
  Clock::duration interval_;  // a token's worth of time
  std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> full_at_;
  size_t next_sweep_ = 1024;
};

}  // namespace kotir
