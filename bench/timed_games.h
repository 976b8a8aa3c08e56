// Games played on threads and timed, for the benchmarks that replay games in one process.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

// The process's CPU time, user and system.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TimedGames {
  int games = 0, threads = 0;
  int failed = 0;            // the games whose play said so
  double wall = 0, cpu = 0;  // seconds

  void Print() const {
    std::printf("%d games on %d threads: %.0f games/s, %.3f ms CPU a game, %.3f s\n", games,
                threads, games / wall, cpu * 1000 / games, wall);
  }
};

// Plays `games` games, `threads` at once, each by `play()`, which answers whether it went as it
// should.
template <class Play>
TimedGames TimeGames(int games, int threads, Play play) {
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  const double cpu_before = CpuSeconds();
  const auto wall_before = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      while (next.fetch_add(1) < games) {
        if (!play()) ++failed;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  TimedGames timed;
  timed.games = games;
  timed.threads = threads;
  timed.failed = failed.load();
  timed.wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  timed.cpu = CpuSeconds() - cpu_before;
  return timed;
}
