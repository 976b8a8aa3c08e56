// Games a second replayed in one process, as a server checking submitted games would: the
// same script played GAMES times on THREADS threads through ReplayHeadless, without pictures,
// with the process's CPU time a game and the games a second of wall time.
// Usage: kotir-games-bench SCRIPT GAMES THREADS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/headless_replay.h"
#include "timed_games.h"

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
  const TimedGames timed = TimeGames(games, threads, [&] {
    kotir::HeadlessReplay replay;
    replay.script_path = script;
    const kotir::HeadlessOutcome outcome = kotir::ReplayHeadless(std::move(replay));
    return outcome.exit_code == 0 && outcome.result;
  });
  if (timed.failed > 0) {
    std::fprintf(stderr, "kotir-games-bench: %d games did not reach their results\n", timed.failed);
    return 1;
  }
  timed.Print();
  return 0;
}
