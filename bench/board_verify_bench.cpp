// Games a second the board verifies in one process: a recording judged GAMES times on THREADS
// threads, as the board's replay pool does (the checks, the replay at once, no pictures), with
// the process's CPU time a game and the games a second of wall time.
// Usage: kotir-board-bench RECORDING DATE GAMES THREADS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/game_check.h"
#include "cpu_seconds.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: kotir-board-bench RECORDING DATE GAMES THREADS\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string recording = text.str();
  kotir::CivilDate today;
  const int games = std::atoi(argv[3]);
  const int threads = std::atoi(argv[4]);
  if (!file || !kotir::ParseIsoDate(argv[2], today) || games < 1 || threads < 1) {
    std::fputs("kotir-board-bench: a recording, a date, and GAMES and THREADS of 1 or more\n",
               stderr);
    return 2;
  }
  std::atomic<int> next{0};
  std::atomic<int> refused{0};
  const double cpu_before = CpuSeconds();
  const auto wall_before = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      while (next.fetch_add(1) < games) {
        if (!kotir::JudgeRecording(recording, today).code.empty()) ++refused;
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double cpu = CpuSeconds() - cpu_before;
  if (refused > 0) {
    std::fprintf(stderr, "kotir-board-bench: %d games refused\n", refused.load());
    return 1;
  }
  std::printf("%d games on %d threads: %.0f games/s, %.3f ms CPU a game, %.3f s\n", games, threads,
              games / wall, cpu * 1000 / games, wall);
  return 0;
}
