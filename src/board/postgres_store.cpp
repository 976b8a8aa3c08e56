// The board's games in PostgreSQL: a few connections shared by the threads, and the database's
// own keys and locks for the boards of other processes and machines.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "base/text/decimal.h"
#include "board/store.h"

namespace kotir {

namespace {

// Keeps the games in PostgreSQL through a small pool of connections. Keep, Day and Recording each
// run inside WithConnection, which lends them one connection, and read their rows through an
// owning wrapper that clears the libpq result. The constructor opens the first connection and
// upgrades the schema before a game is touched; further connections are made on demand. The mutex
// guards the pool's bookkeeping and is not held during a query, so callers on different
// connections run side by side, and the tables' unique keys settle their races.
class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int rows() const { return PQntuples(result_); }
  // Built from the reported length, not up to a zero byte, because a recording fetched in binary
  // may hold any bytes.
  std::string Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
  }
  int64_t Int(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
  }
  double Real(int row, int column) const {
    return ReadDecimal(PQgetvalue(result_, row, column)).value_or(0);
  }
  // libpq gives the count of affected rows as text; an INSERT that its ON CONFLICT clause skipped
  // counts 0.
  int64_t changed() const { return std::strtoll(PQcmdTuples(result_), nullptr, 10); }

 private:
  PGresult* result_;
};

// Exact: the shortest digits that read back as the same double.
std::string Number(double value) { return ShortestText(value); }

class Connection {
 public:
  explicit Connection(const std::string& url) : db_(PQconnectdb(url.c_str())) {
    // A failed connect still returns an object that must be finished, and the destructor does not
    // run when a constructor throws. The message is copied first because it belongs to that
    // object.
    if (PQstatus(db_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(db_);
      PQfinish(db_);
      throw StoreError("postgresql: cannot connect: " + why);
    }
  }
  ~Connection() { PQfinish(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs a query and throws on failure.
  PGresult* Run(const char* sql, const std::vector<std::string>& values = {},
                const std::vector<bool>& binary = {}, bool binary_result = false) {
    // These point into `values`, which outlives the call. A value with no entry in `binary` goes
    // as text.
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    for (size_t i = 0; i < values.size(); ++i) {
      pointers.push_back(values[i].data());
      lengths.push_back(static_cast<int>(values[i].size()));
      formats.push_back(i < binary.size() && binary[i] ? 1 : 0);
    }
    PGresult* result =
        PQexecParams(db_, sql, static_cast<int>(values.size()), nullptr, pointers.data(),
                     lengths.data(), formats.data(), binary_result ? 1 : 0);
    const ExecStatusType status = PQresultStatus(result);
    // The failed result is cleared before the throw; the error text belongs to the connection and
    // is still readable. On success the caller owns the result and must clear it.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      PQclear(result);
      throw StoreError(std::string("postgresql: ") + PQerrorMessage(db_));
    }
    return result;
  }
  // A statement whose result is not wanted.
  void Exec(const char* sql, const std::vector<std::string>& values = {}) {
    PQclear(Run(sql, values));
  }
  // Statements without values, several at once.
  void Script(const char* sql) {
    // PQexec, unlike PQexecParams, accepts several statements in one string. It stops at the first
    // that fails and returns that failure, so one status check covers them all.
    PGresult* result = PQexec(db_, sql);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!done) throw StoreError(std::string("postgresql: ") + PQerrorMessage(db_));
  }
  // Tells what libpq noticed during the last calls and sends nothing itself, so a dropped link
  // shows after a query has failed on it.
  bool broken() const { return PQstatus(db_) != CONNECTION_OK; }

 private:
  PGconn* db_;
};

// The first version's tables. A name's first game of a day is in `firsts`, whose key makes the
// first one the only one, whoever races.
constexpr const char* kSchema =
    "CREATE TABLE games (seq BIGSERIAL PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
    "hash TEXT NOT NULL UNIQUE, day TEXT NOT NULL, name TEXT NOT NULL, days INTEGER NOT NULL, "
    "balance DOUBLE PRECISION NOT NULL, profit DOUBLE PRECISION NOT NULL, "
    "recording BYTEA NOT NULL, sent TIMESTAMPTZ NOT NULL DEFAULT now());"
    "CREATE TABLE firsts (day TEXT NOT NULL, name TEXT NOT NULL, seq BIGINT NOT NULL, "
    "PRIMARY KEY (day, name));";

// Any number the schema's upgrades lock on, so that processes starting at once upgrade once.
constexpr const char* kUpgradeLock = "7305541321";

class PostgresStore final : public Store {
 public:
  // A count below 1 becomes 1: with 0, a broken first connection could not be replaced and callers
  // would wait for ever.
  PostgresStore(std::string url, int connections)
      : url_(std::move(url)), most_(connections < 1 ? 1 : connections) {
    auto connection = std::make_unique<Connection>(url_);
    Upgrade(*connection);
    idle_.push_back(std::move(connection));
    made_ = 1;
  }

  // The game, its name's claim on the day and the rank are worked out in one transaction, so a
  // failure leaves neither row behind. `kept` is filled before the COMMIT and counts only when
  // Kept is returned.
  KeepOutcome Keep(const NewGame& game, KeptGame& kept) override {
    return WithConnection([&](Connection& db) {
      db.Exec("BEGIN");
      try {
        // RETURNING yields a row only when the insert took place. If another transaction is
        // inserting the same key, this waits for it to end. The recording, the last value, goes in
        // binary and needs no escaping.
        const Result inserted(
            db.Run("INSERT INTO games (id, hash, day, name, days, balance, profit, recording) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING seq",
                   {game.id, game.hash, game.date, game.name, std::to_string(game.days),
                    Number(game.balance), Number(game.profit), game.recording},
                   {false, false, false, false, false, false, false, true}));
        // The id is the hash's start: a conflict on either is the same recording.
        if (inserted.rows() == 0) {
          // The transaction must end before the connection goes back to the pool, or its next user
          // would start inside it.
          db.Exec("ROLLBACK");
          return KeepOutcome::Copy;
        }
        const std::string seq = inserted.Text(0, 0);
        // When the name already has a game that day, nothing is inserted here: the new game stays
        // in `games` but is unranked.
        const Result first(
            db.Run("INSERT INTO firsts (day, name, seq) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                   {game.date, game.name, seq}));
        kept = KeptFrom(game);
        kept.ranked = first.changed() == 1;
        if (kept.ranked) {
          // Counts the ranked games ahead of this one, which does not count itself. With 500, 300
          // and 200 ranked, a new 300 has the 500 and the earlier 300 ahead, so its rank is 3.
          const Result rank(
              db.Run("SELECT COUNT(*) FROM firsts f JOIN games g ON g.seq = f.seq WHERE f.day = $1 "
                     "AND (g.balance > $2 OR (g.balance = $2 AND g.seq < $3))",
                     {game.date, Number(game.balance), seq}));
          kept.rank = static_cast<int>(rank.Int(0, 0)) + 1;
        }
        db.Exec("COMMIT");
        return KeepOutcome::Kept;
      } catch (...) {
        // A failing ROLLBACK, likely on a lost connection, must not replace the error that led
        // here.
        try {
          db.Exec("ROLLBACK");
        } catch (const StoreError&) {
        }
        throw;
      }
    });
  }

  // The join from `firsts` leaves out unranked games. The order matches the rule Keep counts by,
  // so a row's position is its rank.
  std::vector<KeptGame> Day(const std::string& date, int limit) override {
    return WithConnection([&](Connection& db) {
      const Result rows(
          db.Run("SELECT g.id, g.name, g.days, g.balance, g.profit FROM firsts f "
                 "JOIN games g ON g.seq = f.seq WHERE f.day = $1 "
                 "ORDER BY g.balance DESC, g.seq ASC LIMIT $2",
                 {date, std::to_string(limit)}));
      std::vector<KeptGame> games;
      for (int row = 0; row < rows.rows(); ++row) {
        KeptGame game;
        game.id = rows.Text(row, 0);
        game.date = date;
        game.name = rows.Text(row, 1);
        game.days = static_cast<int>(rows.Int(row, 2));
        game.balance = rows.Real(row, 3);
        game.profit = rows.Real(row, 4);
        game.ranked = true;
        game.rank = row + 1;
        games.push_back(std::move(game));
      }
      return games;
    });
  }

  // Asks for a binary result, so the bytes come back as stored and not in BYTEA's text form.
  std::optional<std::string> Recording(const std::string& id) override {
    return WithConnection([&](Connection& db) -> std::optional<std::string> {
      const Result rows(
          db.Run("SELECT recording FROM games WHERE id = $1", {id}, {}, /*binary_result=*/true));
      if (rows.rows() == 0) return std::nullopt;
      return rows.Text(0, 0);
    });
  }

 private:
  void Upgrade(Connection& db) {
    db.Exec("BEGIN");
    // The lock lasts until the transaction ends. A process that waited here then reads the version
    // the first one committed and skips the creation.
    db.Exec("SELECT pg_advisory_xact_lock($1::bigint)", {kUpgradeLock});
    db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const Result current(db.Run("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
    const int64_t version = current.Int(0, 0);
    if (version > kBoardSchemaVersion) {
      db.Exec("ROLLBACK");
      throw StoreError("the database's schema is version " + std::to_string(version) +
                       ", newer than this program's " + std::to_string(kBoardSchemaVersion));
    }
    // The tables and their version row commit together, so a half-made schema is never recorded as
    // version 1.
    if (version < 1) {
      db.Script(kSchema);
      db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {"1"});
    }
    db.Exec("COMMIT");
  }

  // Lends a connection for `use`, making one while fewer than the most are made; a connection
  // that broke is dropped, so that the next use makes a new one.
  template <class Use>
  std::invoke_result_t<Use, Connection&> WithConnection(Use use) {
    // Stays null when a new connection is to be made, which happens below, outside the lock, so
    // that a slow connect does not hold up the others.
    std::unique_ptr<Connection> db;
    {
      std::unique_lock lock(mutex_);
      freed_.wait(lock, [&] { return !idle_.empty() || made_ < most_; });
      if (!idle_.empty()) {
        db = std::move(idle_.back());
        idle_.pop_back();
      } else {
        // The place is taken before connecting; otherwise several threads could pass the check
        // together and exceed the limit.
        ++made_;
      }
    }
    // Also runs when connecting failed and `db` is null: the place taken above is then given up.
    // Either way one waiter can go on, with the idle connection or the free place.
    auto give_back = [&] {
      const std::lock_guard lock(mutex_);
      if (db && !db->broken()) {
        idle_.push_back(std::move(db));
      } else {
        --made_;
      }
      freed_.notify_one();
    };
    try {
      if (!db) db = std::make_unique<Connection>(url_);
      auto result = use(*db);
      give_back();
      return result;
    } catch (...) {
      give_back();
      throw;
    }
  }

  std::string url_;
  int most_;
  // Guards `idle_` and `made_`.
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // Connections idle, lent or being made; at most `most_`.
  int made_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections) {
  return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace kotir
