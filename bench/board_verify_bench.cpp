// Games a second the board verifies in one process: a recording judged GAMES times on THREADS
// threads, as the board's replay pool does (the checks, the replay at once, no pictures), with
// the process's CPU time a game and the games a second of wall time.
// Usage: kotir-board-bench RECORDING DATE GAMES THREADS
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/game_check.h"
#include "timed_games.h"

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
  const TimedGames timed = TimeGames(
      games, threads, [&] { return kotir::JudgeRecording(recording, today).code.empty(); });
  if (timed.failed > 0) {
    std::fprintf(stderr, "kotir-board-bench: %d games refused\n", timed.failed);
    return 1;
  }
  timed.Print();
  return 0;
}
