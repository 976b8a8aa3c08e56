// The board's HTTP server: games sent, checked by replaying them and kept; each day's board as
// JSON and as a page; the kept recordings; and, when given, the page's own site beside them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/system/daily_market.h"
#include "board/store.h"

namespace kotir {

struct BoardSettings {
  std::string listen = "127.0.0.1";
  int port = 0;              // 0: any free one (see BoardServer::port)
  std::string site_dir;      // the page's site, served at /; empty: none
  int rate_per_minute = 30;  // submissions an address may send a minute; 0: no limit
  std::vector<std::string> trusted_proxies;  // whose X-Forwarded-For names the sender
  std::optional<CivilDate> today;            // for tests: the date the day window is measured from
  int replay_threads = 0;                    // 0: one a core
  int connection_threads = 0;                // 0: a few a core
  size_t connection_queue = 256;             // accepted connections waiting for a thread
  std::chrono::milliseconds deadline{20'000};  // for the whole of each request

  // The games replayed at once: replay_threads, or one a core.
  size_t Replays() const;
};

class BoardServer {
 public:
  BoardServer(Store& store, BoardSettings settings);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Binds the address; false with the reason in `error`.
  bool Bind(std::string& error);
  int port() const;
  // Serves until Stop.
  void Serve();
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kotir
