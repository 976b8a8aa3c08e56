// Where the board keeps its games: the same few queries over SQLite (a file in the data
// folder) or PostgreSQL (a board of several processes or machines). Every value goes in as a
// parameter, never in a query's text. Each store makes and upgrades its own schema.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kotir {

// The schema this program writes; a store at a later one is refused.
inline constexpr int kBoardSchemaVersion = 1;

struct NewGame {
  std::string id;    // 16 hex digits, the start of the hash
  std::string hash;  // SHA-256 of the recording, the key against keeping it twice
  std::string date;  // YYYY-MM-DD of its market
  std::string name;
  int days = 0;
  double balance = 0;
  double profit = 0;
  std::string recording;
};

struct KeptGame {
  std::string id, date, name;
  int days = 0;
  double balance = 0, profit = 0;
  bool ranked = false;      // the name's first game of its date
  std::optional<int> rank;  // its place among the date's ranked games
};

// A game about to be kept, as it will be, before its rank is known.
KeptGame KeptFrom(const NewGame& game);

enum class KeepOutcome { Kept, Copy };

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // Keeps the game unless a game of the same hash is kept, ranking it when it is its name's
  // first of its date; `kept` gets the game as kept. Safe from several threads, and from
  // several processes over one database.
  virtual KeepOutcome Keep(const NewGame& game, KeptGame& kept) = 0;
  // The date's ranked games, best first (highest balance; equal ones the earlier sent first).
  virtual std::vector<KeptGame> Day(const std::string& date, int limit) = 0;
  virtual std::optional<std::string> Recording(const std::string& id) = 0;
};

// SQLite in `path`, made when missing.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
// PostgreSQL at a libpq connection string (postgresql://…), `connections` at most at once.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections);

}  // namespace kotir
