// The rate limiter's buckets.
#include "board/rate_limit.h"

#include <algorithm>

namespace kotir {

namespace {

double Filled(double tokens, RateLimiter::Clock::duration elapsed, int per_minute) {
  const double minutes = std::chrono::duration<double, std::ratio<60>>(elapsed).count();
  return std::min<double>(per_minute, tokens + std::max(0.0, minutes) * per_minute);
}

}  // namespace

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (per_minute_ <= 0) return true;
  const std::lock_guard lock(mutex_);
  auto [it, added] = buckets_.try_emplace(address, Bucket{double(per_minute_), now});
  Bucket& bucket = it->second;
  if (!added) {
    bucket.tokens = Filled(bucket.tokens, now - bucket.at, per_minute_);
    bucket.at = std::max(bucket.at, now);
  }
  const bool allowed = bucket.tokens >= 1;
  if (allowed) bucket.tokens -= 1;
  if (buckets_.size() >= next_sweep_) DropFull(now);
  return allowed;
}

void RateLimiter::DropFull(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& entry) {
    return Filled(entry.second.tokens, now - entry.second.at, per_minute_) >= per_minute_;
  });
  next_sweep_ = std::max<size_t>(1024, buckets_.size() * 2);
}

}  // namespace kotir
