// Submissions a minute for each address: a bucket of `per_minute` tokens that fills again at
// that rate, so that a burst up to the rate passes and a steady sender gets the rate. The clock
// is the caller's, so that tests need no waiting.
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
  explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}

  // Takes a token for `address` at `now`; false when it has none left.
  bool Allow(const std::string& address, Clock::time_point now);

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point at;
  };
  // Full buckets hold nothing worth keeping: dropped when the table grows, so that many
  // addresses cannot grow it without bound.
  void DropFull(Clock::time_point now);

  int per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  size_t next_sweep_ = 1024;
};

}  // namespace kotir
