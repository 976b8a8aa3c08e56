// The board's games in SQLite: one connection behind a lock for the process, and SQLite's own
// locking (with a wait) for other processes on the same file.
#include <sqlite3.h>

#include <mutex>

#include "board/store.h"

namespace kotir {

namespace {

// Keeps the games in one SQLite file through a single connection, which the store's mutex gives to
// one operation at a time. Queries are prepared statements in an owning wrapper: values are bound,
// Step moves to a row, and the columns are read before the next Step. The constructor sets the
// wait for locks and the journal mode, then upgrades the schema before a game is touched. Keep and
// Upgrade write inside a transaction that takes SQLite's write lock at its start, so other
// processes see all of its changes or none.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // On failure SQLite leaves the statement null, so nothing is lost by the destructor not
    // running.
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Indexes start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not live
  // until Step.
  Statement& Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, double value) {
    Check(sqlite3_bind_double(statement_, index, value));
    return *this;
  }
  // True while there is a row; SQLITE_CONSTRAINT comes back as `constraint`.
  bool Step(bool* constraint = nullptr) {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The low byte of an extended result code is its primary code: 2067, a unique key's conflict,
    // gives 19, SQLITE_CONSTRAINT. Without the pointer a conflict throws like other errors.
    if (constraint != nullptr && (code & 0xff) == SQLITE_CONSTRAINT) {
      *constraint = true;
      return false;
    }
    throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  std::string Text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // size. The pointer lasts only until the next Step, hence the copy.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text != nullptr
               ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
               : std::string();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  double Real(int column) const { return sqlite3_column_double(statement_, column); }

 private:
  void Check(int code) const {
    if (code != SQLITE_OK) throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// The first version's tables. A name's first game of a day is in `firsts`, whose key makes the
// first one the only one, whoever races.
constexpr const char* kSchema =
    "CREATE TABLE games (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
    "hash TEXT NOT NULL UNIQUE, day TEXT NOT NULL, name TEXT NOT NULL, days INTEGER NOT NULL, "
    "balance REAL NOT NULL, profit REAL NOT NULL, recording BLOB NOT NULL, "
    "sent TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ','now')));"
    "CREATE TABLE firsts (day TEXT NOT NULL, name TEXT NOT NULL, seq INTEGER NOT NULL, "
    "PRIMARY KEY (day, name));";

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      // A failed open usually still gives a handle, which holds the message and must be closed;
      // the message is copied before that. Closing a null handle does nothing.
      const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("sqlite: cannot open " + path + ": " + why);
    }
    // A lock held by another process is waited for up to 10 seconds before a call fails as busy.
    sqlite3_busy_timeout(db_, 10'000);
    // With a write-ahead log, readers in other processes can go on while one writes.
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode this syncs less often: a power cut may undo the latest commits but does not
    // corrupt the file.
    Exec("PRAGMA synchronous=NORMAL");
    Upgrade();
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  KeepOutcome Keep(const NewGame& game, KeptGame& kept) override {
    const std::lock_guard lock(mutex_);
    // Takes the write lock now, not at the first write, so no other process can add a game between
    // the inserts and the rank.
    Exec("BEGIN IMMEDIATE");
    try {
      bool copy = false;
      Statement insert(db_,
                       "INSERT INTO games (id, hash, day, name, days, balance, profit, recording) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      insert.Bind(1, game.id).Bind(2, game.hash).Bind(3, game.date).Bind(4, game.name);
      insert.Bind(5, int64_t{game.days}).Bind(6, game.balance).Bind(7, game.profit);
      insert.Bind(8, game.recording);
      insert.Step(&copy);
      // The id and the hash are both unique, so a recording already kept conflicts here and the
      // transaction is dropped.
      if (copy) {
        Exec("ROLLBACK");
        return KeepOutcome::Copy;
      }
      // `seq` is the table's rowid. It must be read before the insert into `firsts`, which would
      // replace the connection's last rowid.
      const int64_t seq = sqlite3_last_insert_rowid(db_);
      Statement first(db_, "INSERT OR IGNORE INTO firsts (day, name, seq) VALUES (?1, ?2, ?3)");
      first.Bind(1, game.date).Bind(2, game.name).Bind(3, seq).Step();
      kept = KeptFrom(game);
      // 1 when the name's row was added, 0 when it was ignored as a later game of that day. It
      // must be read before another write changes the count.
      kept.ranked = sqlite3_changes(db_) == 1;
      if (kept.ranked) {
        // Counts the ranked games ahead: a higher balance, or an equal one kept earlier. None
        // ahead gives rank 1.
        Statement rank(db_,
                       "SELECT COUNT(*) FROM firsts f JOIN games g ON g.seq = f.seq "
                       "WHERE f.day = ?1 AND (g.balance > ?2 OR (g.balance = ?2 AND g.seq < ?3))");
        rank.Bind(1, game.date).Bind(2, game.balance).Bind(3, seq);
        rank.Step();
        kept.rank = static_cast<int>(rank.Int(0)) + 1;
      }
      Exec("COMMIT");
      return KeepOutcome::Kept;
    } catch (...) {
      // Called directly and not through Exec, which could throw and hide the first error.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::vector<KeptGame> Day(const std::string& date, int limit) override {
    // Declared before the statement, so the statement is finalized while the lock is still held.
    const std::lock_guard lock(mutex_);
    Statement query(db_,
                    "SELECT g.id, g.name, g.days, g.balance, g.profit FROM firsts f "
                    "JOIN games g ON g.seq = f.seq WHERE f.day = ?1 "
                    "ORDER BY g.balance DESC, g.seq ASC LIMIT ?2");
    query.Bind(1, date).Bind(2, int64_t{limit});
    std::vector<KeptGame> games;
    while (query.Step()) {
      KeptGame game;
      game.id = query.Text(0);
      game.date = date;
      game.name = query.Text(1);
      game.days = static_cast<int>(query.Int(2));
      game.balance = query.Real(3);
      game.profit = query.Real(4);
      game.ranked = true;
      // Taken before the game is added: the first row finds an empty list and gets rank 1.
      game.rank = static_cast<int>(games.size()) + 1;
      games.push_back(std::move(game));
    }
    return games;
  }

  std::optional<std::string> Recording(const std::string& id) override {
    const std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT recording FROM games WHERE id = ?1");
    query.Bind(1, id);
    // The id is unique, so one step finds the row or shows there is none.
    if (!query.Step()) return std::nullopt;
    return query.Text(0);
  }

 private:
  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // SQLite allocated the message, so it is copied and freed before the throw.
      const std::string why = message != nullptr ? message : "?";
      sqlite3_free(message);
      throw StoreError("sqlite: " + why);
    }
  }

  // Under one write lock, so that two processes starting on a new file make it once.
  void Upgrade() {
    Exec("BEGIN IMMEDIATE");
    try {
      Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int64_t version = 0;
      {
        // MAX over an empty table still gives a row, holding NULL, which reads as 0: a new file
        // counts as version 0.
        Statement query(db_, "SELECT MAX(version) FROM schema_version");
        if (query.Step()) version = query.Int(0);
      }
      if (version > kBoardSchemaVersion) {
        throw StoreError("the database's schema is version " + std::to_string(version) +
                         ", newer than this program's " + std::to_string(kBoardSchemaVersion));
      }
      // Both changes belong to the open transaction, so a failure between them leaves the file as
      // it was.
      if (version < 1) {
        Exec(kSchema);
        Statement mark(db_, "INSERT INTO schema_version (version) VALUES (?1)");
        mark.Bind(1, int64_t{1}).Step();
      }
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  sqlite3* db_ = nullptr;
  // Held by Keep, Day and Recording for their whole length, since they share `db_` and its last
  // rowid and change count.
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace kotir
