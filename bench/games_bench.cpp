// Games a second replayed in one process, as a server checking submitted games would: the
// same script played GAMES times on THREADS threads through ReplayHeadless, without pictures,
// with the process's CPU time a game and the games a second of wall time.
// Usage: kotir-games-bench SCRIPT GAMES THREADS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cpu_seconds.h"
#include "replay/headless_replay.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: kotir-games-bench SCRIPT GAMES THREADS\n", stderr);
    return 2;
  }
  const std::string script = argv[1];
  const int games = std::atoi(argv[2]);
  const int threads = std::atoi(argv[3]);
  if (games < 1 || threads < 1) {
    std::fputs("kotir-games-bench: GAMES and THREADS must be at least 1\n", stderr);
    return 2;
  }
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  const double cpu_before = CpuSeconds();
  const auto wall_before = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      while (next.fetch_add(1) < games) {
        kotir::HeadlessReplay replay;
        replay.script_path = script;
        const kotir::HeadlessOutcome outcome = kotir::ReplayHeadless(std::move(replay));
        if (outcome.exit_code != 0 || !outcome.result) ++failed;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = CpuSeconds() - cpu_before;
  if (failed > 0) {
    std::fprintf(stderr, "kotir-games-bench: %d games did not reach their results\n",
                 failed.load());
    return 1;
  }
  std::printf("%d games on %d threads: %.0f games/s, %.3f ms CPU a game, %.3f s\n", games, threads,
              games / wall, cpu * 1000 / games, wall);
  return 0;
}
