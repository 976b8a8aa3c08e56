// The command line of kotir-board.
#pragma once

#include <string>
#include <vector>

#include "board/board_server.h"

namespace kotir {

extern const char* const kBoardUsage;

struct BoardOptions {
  bool help = false, version = false;
  std::string data_dir;  // the SQLite file's folder
  std::string database;  // postgresql://…; empty: SQLite in data_dir
  BoardSettings settings;
};

// False with the reason in `error`.
bool ParseBoardOptions(const std::vector<std::string>& args, BoardOptions& options,
                       std::string& error);

}  // namespace kotir
