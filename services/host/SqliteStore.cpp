// The service store in one SQLite file: WAL, and synchronous=FULL so a commit is on the device
// before the host answers. Writes take turns on one connection; reads go to a small pool of
// read-only connections, which WAL lets run beside the writer.

#include <sqlite3.h>

#include <mutex>
#include <vector>

#include "services/host/ConnectionPool.h"
#include "services/host/ServiceStore.h"
#include "services/host/StoreSql.h"

namespace arena::services {

// Accepts digits only, so signs and spaces give nothing. The limit of 18 digits keeps the largest
// value, 999999999999999999, inside a signed 64-bit integer, so the loop cannot overflow. Leading
// zeros are accepted: "007" and "7" both give 7, and the rank order then separates them by text.
std::optional<std::int64_t> UserNumber(const std::string& userGuid) {
  if (userGuid.empty() || userGuid.size() > 18) return std::nullopt;
  std::int64_t n = 0;
  for (char c : userGuid) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

namespace {

// Runs at each open, so every statement tolerates what already exists. The entries table comes
// before the shared text because that text builds an index on it. AUTOINCREMENT keeps form post
// ids rising and never reuses one.
const std::string kSchema = R"(
CREATE TABLE IF NOT EXISTS entries (
  board TEXT NOT NULL, user_guid TEXT NOT NULL, user_num INTEGER, username TEXT NOT NULL,
  score INTEGER NOT NULL, date INTEGER NOT NULL, extra TEXT NOT NULL,
  PRIMARY KEY (board, user_guid));)" +
                            sql::kSharedSchema + R"(
CREATE TABLE IF NOT EXISTS form_posts (
  id INTEGER PRIMARY KEY AUTOINCREMENT, form TEXT NOT NULL, fields TEXT NOT NULL,
  time INTEGER NOT NULL);
)";

// Without a name filter a page is a walk along the rank index; its ranks follow from the skip.
const std::string kPage = R"(
SELECT username, score, date, extra, 0, user_guid FROM entries
WHERE board = ?1 AND date >= ?2
ORDER BY )" + sql::kRankOrder +
                          R"( LIMIT ?3 OFFSET ?4
)";

// Numbers the rows left by the board and date conditions, and leaves the outer query open so
// callers can append their own WHERE. Conditions added there hide rows without renumbering them:
// the fifth room stays rank 5 even when it is the only match.
const std::string kRanked = R"(
SELECT username, score, date, extra, rank, user_guid FROM (
  SELECT *, ROW_NUMBER() OVER (ORDER BY )" +
                            sql::kRankOrder + R"() AS rank
  FROM entries WHERE board = ?1 AND date >= ?2)
)";

class SqliteStore : public ServiceStore {
 public:
  explicit SqliteStore(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // The message belongs to the handle, so it is copied before the close. A failed open can
      // still leave a handle that has to be closed.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw StoreError(path + ": cannot open: " + why);
    }
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // The destructor does not run when a constructor throws, so the handle is closed here before
    // the error goes on.
    try {
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=FULL");
      Exec(kSchema.c_str());
    } catch (...) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw;
    }
  }
  ~SqliteStore() override { sqlite3_close_v2(db_); }

  std::string Describe() const override { return "sqlite " + path_; }

  void UpsertEntry(const std::string& board, const StoredEntry& e) override {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so the statement is finalized before the mutex is released. On a
    // conflict user_num is left as it was: it is derived from user_guid, which is the same in both
    // rows.
    Statement s(*this, db_,
                R"(
INSERT INTO entries (board, user_guid, user_num, username, score, date, extra)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))" +
                    sql::kEntryConflict);
    s.Text(1, board).Text(2, e.userGuid);
    // An id that is not a number is stored with NULL, which the rank order places after the
    // numbered ids of equal score.
    if (auto n = UserNumber(e.userGuid)) {
      s.Int(3, *n);
    } else {
      s.Null(3);
    }
    s.Text(4, e.username).Int(5, e.score).Int(6, e.date).Text(7, e.extra);
    s.Done();
  }

  std::vector<StoredEntry> Entries(const std::string& board, const EntryQuery& q) override {
    Reader reader(*this);
    std::vector<StoredEntry> out;
    // With no name filter nothing is hidden between ranks, so a row's rank is its position in the
    // ordered result and no window function is needed.
    if (q.usernameContains.empty()) {
      Statement s(*this, reader.db, kPage);
      s.Text(1, board).Int(2, q.notBefore).Int(3, q.take).Int(4, q.skip);
      while (s.Row()) {
        out.push_back(s.Entry());
        // The row is already in out, so its size counts from 1: with a skip of 2 the first row
        // gets rank 3.
        out.back().rank = q.skip + static_cast<int>(out.size());
      }
      return out;
    }
    // Skip and take apply after the name filter, so they count matches and not board positions.
    // instr matches case exactly and gives % and _ no special meaning, unlike LIKE.
    Statement s(*this, reader.db,
                kRanked +
                    "WHERE (?3 = '' OR instr(username, ?3) > 0) ORDER BY rank "
                    "LIMIT ?4 OFFSET ?5");
    s.Text(1, board).Int(2, q.notBefore).Text(3, q.usernameContains).Int(4, q.take).Int(5, q.skip);
    while (s.Row()) out.push_back(s.Entry());
    return out;
  }

  std::optional<StoredEntry> Entry(const std::string& board, const std::string& user) override {
    Reader reader(*this);
    // The user condition sits outside the ranking, so the rank is the one on the board and not
    // always 1. Binding 0 as the earliest date sets no recent-only limit.
    Statement s(*this, reader.db, kRanked + "WHERE user_guid = ?3");
    s.Text(1, board).Int(2, 0).Text(3, user);
    if (!s.Row()) return std::nullopt;
    return s.Entry();
  }

  bool DeleteEntry(const std::string& board, const std::string& user) override {
    std::lock_guard lock(mutex_);
    Statement s(*this, db_, "DELETE FROM entries WHERE board = ?1 AND user_guid = ?2");
    s.Text(1, board).Text(2, user);
    s.Done();
    // Read while the mutex is still held, because another write on this connection would replace
    // the count.
    return sqlite3_changes(db_) > 0;
  }

  void PutRecord(const std::string& id, const std::string& json) override {
    std::lock_guard lock(mutex_);
    Statement s(*this, db_,
                "INSERT INTO records (id, body) VALUES (?1, ?2) "
                "ON CONFLICT (id) DO UPDATE SET body = excluded.body");
    s.Text(1, id).Text(2, json);
    s.Done();
  }

  std::optional<std::string> GetRecord(const std::string& id) override {
    Reader reader(*this);
    Statement s(*this, reader.db, "SELECT body FROM records WHERE id = ?1");
    s.Text(1, id);
    if (!s.Row()) return std::nullopt;
    return s.ColumnText(0);
  }

  void SetConfig(const std::string& json) override {
    std::lock_guard lock(mutex_);
    // The key is always 1 and the table's CHECK allows no other, so there is at most one
    // configuration row and a second write replaces it.
    Statement s(*this, db_,
                "INSERT INTO config (one, body) VALUES (1, ?1) "
                "ON CONFLICT (one) DO UPDATE SET body = excluded.body");
    s.Text(1, json);
    s.Done();
  }

  std::optional<std::string> Config() override {
    Reader reader(*this);
    Statement s(*this, reader.db, "SELECT body FROM config WHERE one = 1");
    if (!s.Row()) return std::nullopt;
    return s.ColumnText(0);
  }

  void AddFormPost(const std::string& form, const std::string& fields, std::int64_t t) override {
    std::lock_guard lock(mutex_);
    Statement s(*this, db_, "INSERT INTO form_posts (form, fields, time) VALUES (?1, ?2, ?3)");
    s.Text(1, form).Text(2, fields).Int(3, t);
    s.Done();
  }

  std::vector<FormPost> FormPosts() override {
    Reader reader(*this);
    Statement s(*this, reader.db, "SELECT id, form, fields, time FROM form_posts ORDER BY id");
    std::vector<FormPost> out;
    while (s.Row()) {
      out.push_back({sqlite3_column_int64(s.stmt, 0), s.ColumnText(1), s.ColumnText(2),
                     sqlite3_column_int64(s.stmt, 3)});
    }
    return out;
  }

 private:
  // One prepared statement for one call; errors become StoreError naming the file.
  struct Statement {
    // If prepare fails, stmt is null, so the throw from Fail leaves nothing to finalize even
    // though the destructor will not run.
    Statement(SqliteStore& store, sqlite3* db, const std::string& sql) : store(store), db(db) {
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        store.Fail(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt); }
    // Parameters count from 1, while result columns count from 0. SQLITE_TRANSIENT makes SQLite
    // copy the bytes, so v need not outlive the call. The binders return the statement so that
    // calls can be chained.
    Statement& Text(int i, const std::string& v) {
      sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    Statement& Int(int i, std::int64_t v) {
      sqlite3_bind_int64(stmt, i, v);
      return *this;
    }
    Statement& Null(int i) {
      sqlite3_bind_null(stmt, i);
      return *this;
    }
    // True when a row is ready to read, false at the end of the result. Any other outcome throws,
    // so an error is not mistaken for an empty result.
    bool Row() {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) store.Fail(db, "step");
      return false;
    }
    // For statements that return no rows. No transaction is opened around them, so each one
    // commits by itself before this returns.
    void Done() {
      if (sqlite3_step(stmt) != SQLITE_DONE) store.Fail(db, "write");
    }
    std::string ColumnText(int i) const {
      // The text is fetched before its length, since fetching may convert the value and change its
      // size. NULL becomes an empty string.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
               : std::string();
    }
    // Relies on the column order shared by kPage and kRanked. The rank column is a placeholder 0
    // in kPage, which Entries overwrites.
    StoredEntry Entry() const {
      return {ColumnText(0),
              static_cast<int>(sqlite3_column_int64(stmt, 1)),
              sqlite3_column_int64(stmt, 2),
              ColumnText(3),
              static_cast<int>(sqlite3_column_int64(stmt, 4)),
              ColumnText(5)};
    }
    SqliteStore& store;
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
  };

  // A read-only connection borrowed from the pool for one call.
  struct Reader {
    explicit Reader(SqliteStore& store) : lease(store.readers_), db(lease.get()) {}
    // Has to stay declared before db: members are initialised in declaration order, and db is
    // taken from the lease.
    ConnectionPool<sqlite3>::Lease lease;
    sqlite3* db;
  };

  // Read-only mode does not create the file, which the constructor has already done through db_.
  // NOMUTEX turns off SQLite's own locking for the connection, so only one thread at a time may
  // use it.
  sqlite3* OpenReader() const {
    sqlite3* r = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &r, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      std::string why = r ? sqlite3_errmsg(r) : "out of memory";
      sqlite3_close_v2(r);
      throw StoreError(path_ + ": cannot open for reading: " + why);
    }
    sqlite3_busy_timeout(r, 5000);
    return r;
  }

  // The message describes the latest call on db, so this has to run before anything else uses that
  // connection.
  [[noreturn]] void Fail(sqlite3* db, const char* what) const {
    throw StoreError(path_ + ": " + what + " failed: " + sqlite3_errmsg(db));
  }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown error";
      sqlite3_free(err);
      throw StoreError(path_ + ": " + why);
    }
  }

  static constexpr std::size_t kReaders = 8;

  std::string path_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;  // the writer connection
  ConnectionPool<sqlite3> readers_{kReaders, [this] { return OpenReader(); },
                                   [](sqlite3* r) { sqlite3_close_v2(r); }};
};

}  // namespace

std::unique_ptr<ServiceStore> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace arena::services
