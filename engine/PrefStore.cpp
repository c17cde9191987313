#include "engine/PrefStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <variant>

namespace arena {

namespace {

class MemoryPrefStore : public PrefStore {
 public:
  int GetInt(const std::string& key, int fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
  }
  void SetInt(const std::string& key, int value) override { values_[key] = value; }
  std::string GetString(const std::string& key, const std::string& fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
  }
  void SetString(const std::string& key, const std::string& value) override {
    values_[key] = value;
  }
  bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override {}

 private:
  std::unordered_map<std::string, std::variant<int, std::string>> values_;
};

// Marks a database as one of our profile files ("ARNP"), so another program's database is
// refused instead of being written into.
constexpr int kApplicationId = 0x41524E50;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Resets a prepared statement when a use of it ends, however it ends.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  ~StmtUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* s_;
};

class SqlitePrefStore : public PrefStore {
 public:
  explicit SqlitePrefStore(std::string path) : path_(std::move(path)) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) {
      Fail("cannot open", raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    sqlite3_busy_timeout(db_.get(), 2000);
    CheckFile();
    Configure();
    get_ = Prepare("SELECT value FROM prefs WHERE key = ?1");
    has_ = Prepare("SELECT 1 FROM prefs WHERE key = ?1");
    // The WHERE clause makes an unchanged value a no-op, so per-frame writers cost no disk I/O.
    put_ = Prepare(
        "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value");
    delete_ = Prepare("DELETE FROM prefs WHERE key = ?1");
    deleteAll_ = Prepare("DELETE FROM prefs");
  }

  int GetInt(const std::string& key, int fallback) const override {
    StmtUse use(get_.get());
    BindKey(get_.get(), key);
    if (Step(get_.get(), "read") != SQLITE_ROW) return fallback;
    if (sqlite3_column_type(get_.get(), 0) != SQLITE_INTEGER) return fallback;
    sqlite3_int64 v = sqlite3_column_int64(get_.get(), 0);
    // Only a file edited by hand holds a wider integer; it is not one of ours.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      return fallback;
    }
    return static_cast<int>(v);
  }

  void SetInt(const std::string& key, int value) override {
    StmtUse use(put_.get());
    BindKey(put_.get(), key);
    Check(sqlite3_bind_int64(put_.get(), 2, value), "write");
    Step(put_.get(), "write");
  }

  std::string GetString(const std::string& key, const std::string& fallback) const override {
    StmtUse use(get_.get());
    BindKey(get_.get(), key);
    if (Step(get_.get(), "read") != SQLITE_ROW) return fallback;
    if (sqlite3_column_type(get_.get(), 0) != SQLITE_TEXT) return fallback;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_.get(), 0));
    int bytes = sqlite3_column_bytes(get_.get(), 0);
    return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(bytes));
  }

  void SetString(const std::string& key, const std::string& value) override {
    StmtUse use(put_.get());
    BindKey(put_.get(), key);
    BindText(put_.get(), 2, value);
    Step(put_.get(), "write");
  }

  bool HasKey(const std::string& key) const override {
    StmtUse use(has_.get());
    BindKey(has_.get(), key);
    return Step(has_.get(), "read") == SQLITE_ROW;
  }

  void DeleteKey(const std::string& key) override {
    StmtUse use(delete_.get());
    BindKey(delete_.get(), key);
    Step(delete_.get(), "delete");
  }

  void DeleteAll() override {
    StmtUse use(deleteAll_.get());
    Step(deleteAll_.get(), "delete");
  }

  void Save() override {
    if (!wal_) return;  // a rollback journal runs with full syncs already
    // Under synchronous=NORMAL a checkpoint syncs the log before copying it and the database
    // after, which is what makes the writes so far survive a power cut.
    int rc =
        sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) Fail("save", sqlite3_errmsg(db_.get()));
  }

 private:
  [[noreturn]] void Fail(const std::string& what, const std::string& detail) const {
    throw PrefStoreError("preference file \"" + path_ + "\": " + what + ": " + detail);
  }

  void Check(int rc, const char* what) const {
    if (rc != SQLITE_OK) Fail(what, sqlite3_errmsg(db_.get()));
  }

  int Step(sqlite3_stmt* s, const char* what) const {
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(what, sqlite3_errmsg(db_.get()));
    return rc;
  }

  void BindText(sqlite3_stmt* s, int index, const std::string& text) const {
    Check(sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "bind");
  }
  void BindKey(sqlite3_stmt* s, const std::string& key) const { BindText(s, 1, key); }

  Stmt Prepare(const char* sql) const {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    Stmt owned(s);
    Check(rc, "prepare");
    return owned;
  }

  // Runs a statement that yields at most one value and returns it as text ("" for none).
  std::string QueryText(const char* sql, const char* what) const {
    Stmt s = Prepare(sql);
    if (Step(s.get(), what) != SQLITE_ROW) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    return text == nullptr ? std::string() : std::string(text);
  }
  long long QueryInt(const char* sql, const char* what) const {
    Stmt s = Prepare(sql);
    if (Step(s.get(), what) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(s.get(), 0);
  }

  void Exec(const char* sql, const char* what) const {
    char* err = nullptr;
    int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string detail = err != nullptr ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      Fail(what, detail);
    }
  }

  // Everything here only reads until the file is known to be ours and sound: a damaged or
  // foreign file must stay byte for byte as it was.
  void CheckFile() {
    const char* damaged = "damaged or not a preference file";
    long long appId = QueryInt("PRAGMA application_id", damaged);
    long long objects = QueryInt("SELECT count(*) FROM sqlite_schema", damaged);
    if (objects == 0 && (appId == 0 || appId == kApplicationId)) {
      CreateSchema();
      return;
    }
    if (appId != kApplicationId) Fail("not a preference file", "another program's database");
    std::string check = QueryText("PRAGMA quick_check(1)", damaged);
    if (check != "ok") {
      std::replace(check.begin(), check.end(), '\n', ' ');
      Fail(damaged, check);
    }
    long long columns = QueryInt(
        "SELECT count(*) FROM pragma_table_info('prefs') WHERE name IN ('key', 'value')", damaged);
    if (columns != 2) Fail("not a preference file", "no preference table");
  }

  void CreateSchema() {
    Exec("BEGIN IMMEDIATE", "create");
    try {
      // Another process may have created the file's schema since we looked.
      if (QueryInt("SELECT count(*) FROM sqlite_schema", "create") == 0) {
        Exec("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID",
             "create");
        Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str(), "create");
      }
      Exec("COMMIT", "create");
    } catch (...) {
      sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void Configure() {
    // The write-ahead log keeps the file whole when the process dies mid-write; each write is
    // its own transaction, so what a killed process had set is still there.
    wal_ = QueryText("PRAGMA journal_mode = WAL", "configure") == "wal";
    Exec(wal_ ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL", "configure");
  }

  std::string path_;
  Db db_;
  bool wal_ = false;
  Stmt get_, has_, put_, delete_, deleteAll_;
};

}  // namespace

std::unique_ptr<PrefStore> PrefStore::InMemory() {
  return std::make_unique<MemoryPrefStore>();
}

std::unique_ptr<PrefStore> PrefStore::OpenFile(const std::string& path) {
  return std::make_unique<SqlitePrefStore>(path);
}

}  // namespace arena
