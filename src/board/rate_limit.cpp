// The rate limiter's buckets.
#include "board/rate_limit.h"

#include <algorithm>

namespace kotir {

// Holds for each address the time its bucket is full again, and moves it one interval on for each
// call allowed.
RateLimiter::RateLimiter(int per_minute)
    : per_minute_(per_minute),
      interval_(per_minute > 0 ? Clock::duration(std::chrono::minutes(1)) / per_minute
                               : Clock::duration::zero()) {}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (per_minute_ <= 0) return true;
  const std::lock_guard lock(mutex_);
  auto [it, added] = full_at_.try_emplace(address, now);
  Clock::time_point& full_at = it->second;
  full_at = std::max(full_at, now);
  // At 60 a minute the interval is 1 s: of calls at one instant, the 60th finds 59 s and passes,
  // the 61st finds 60 s and is refused.
  if (full_at - now > interval_ * (per_minute_ - 1)) return false;
  full_at += interval_;
  if (full_at_.size() >= next_sweep_) DropFull(now);
  return true;
}

void RateLimiter::DropFull(Clock::time_point now) {
  std::erase_if(full_at_, [&](const auto& entry) { return entry.second <= now; });
  // Doubling spreads a sweep's cost over many additions.
  next_sweep_ = std::max<size_t>(1024, full_at_.size() * 2);
}

}  // namespace kotir
