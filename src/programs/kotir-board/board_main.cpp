// kotir-board: a server that keeps each day's games only after replaying each one itself.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "base/system/process_start.h"
#include "board/board_server.h"
#include "board/store.h"
#include "kotir_version.h"
#include "programs/kotir-board/board_options.h"

int main(int argc, char** argv) {
  kotir::PrepareProcess();
  kotir::BoardOptions options;
  std::string error;
  if (!kotir::ParseBoardOptions(kotir::ProgramArguments(argc, argv), options, error)) {
    std::cerr << "kotir-board: " << error << '\n' << kotir::kBoardUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kotir::kBoardUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "kotir-board " << kotir::kVersion << '\n';
    return 0;
  }

  std::unique_ptr<kotir::Store> store;
  try {
    if (!options.database.empty()) {
      const int replays = static_cast<int>(options.settings.Replays());
      store = kotir::OpenPostgresStore(options.database, std::max(4, replays));
    } else {
      std::error_code ec;
      std::filesystem::create_directories(options.data_dir, ec);
      store = kotir::OpenSqliteStore((std::filesystem::path(options.data_dir) / "board.sqlite"));
    }
  } catch (const kotir::StoreError& e) {
    std::cerr << "kotir-board: " << e.what() << '\n';
    return 1;
  }

  // SIGTERM and SIGINT are taken by a thread of their own, blocked in all the others (the
  // server's threads inherit the mask), so that stopping runs outside a signal handler.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  kotir::BoardServer server(*store, options.settings);
  if (!server.Bind(error)) {
    std::cerr << "kotir-board: " << error << '\n';
    return 1;
  }
  std::thread stopper([&server, stops] {
    int signal = 0;
    sigwait(&stops, &signal);
    server.Stop();
  });
  stopper.detach();
  // The line a supervisor or a test waits for, with the port a --port 0 got.
  std::cout << "kotir-board " << kotir::kVersion << " serving on " << options.settings.listen << ":"
            << server.port() << std::endl;
  server.Serve();
  return 0;
}
