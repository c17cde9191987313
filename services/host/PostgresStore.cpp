// The service store on a PostgreSQL server, for several stateless hosts behind one load
// balancer. Each request borrows one connection of a small pool; every statement is one
// committed transaction (synchronous commit), so an answer means the write is on the server.
// Values always travel as parameters, never inside the SQL text.

#include <libpq-fe.h>

#include <vector>

#include "services/host/ConnectionPool.h"
#include "services/host/ServiceStore.h"
#include "services/host/StoreSql.h"

namespace arena::services {

namespace {

// Sent as one string inside a transaction, so the advisory lock is held until COMMIT and a failure
// leaves no half-made schema. user_num may be NULL, for user ids that UserNumber gives no number
// for.
const std::string kSchema = R"(
SELECT pg_advisory_xact_lock(7460);
CREATE TABLE IF NOT EXISTS entries (
  board TEXT NOT NULL, user_guid TEXT NOT NULL, user_num BIGINT, username TEXT NOT NULL,
  score INTEGER NOT NULL, date BIGINT NOT NULL, extra TEXT NOT NULL,
  PRIMARY KEY (board, user_guid));)" +
                            sql::kSharedSchema + R"(
CREATE TABLE IF NOT EXISTS form_posts (
  id BIGSERIAL PRIMARY KEY, form TEXT NOT NULL, fields TEXT NOT NULL, time BIGINT NOT NULL);
)";

// Without a name filter a page is a walk along the rank index; its ranks follow from the skip.
const std::string kPage = R"(
SELECT username, score, date, extra, 0, user_guid FROM entries
WHERE board = $1 AND date >= $2::bigint
ORDER BY )" + sql::kRankOrder +
                          R"( LIMIT $3::bigint OFFSET $4::bigint
)";

// Ranks are given in the inner query, before a caller's WHERE is applied, so a filter leaves gaps:
// matches in third and seventh place keep ranks 3 and 7. The board and date bound are $1 and $2,
// so appended conditions number their parameters from $3.
const std::string kRanked = R"(
SELECT username, score, date, extra, rank, user_guid FROM (
  SELECT *, ROW_NUMBER() OVER (ORDER BY )" +
                            sql::kRankOrder + R"() AS rank
  FROM entries WHERE board = $1 AND date >= $2::bigint) ranked
)";

struct ResultCloser {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

// Each data method is one call of Run, which borrows a connection, sends one statement and returns
// its result or throws StoreError.
class PostgresStore : public ServiceStore {
 public:
  PostgresStore(std::string url, int connections)
      : url_(std::move(url)),
        pool_(
            static_cast<std::size_t>(connections), [this] { return Connect(); },
            [](PGconn* c) { PQfinish(c); }) {
    // The first connection is opened here, so a wrong address fails at construction and not at the
    // first request.
    Borrowed c(*this);
    // Several hosts may start at once: the advisory lock makes them create the tables in turn.
    Result r(PQexec(c.conn, ("BEGIN;" + kSchema + "COMMIT;").c_str()));
    // PQexec gives the result of the last command it ran, or of the one that failed, so one check
    // covers the batch.
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
      Fail(c.conn, "creating the tables");
  }

  std::string Describe() const override { return "postgresql"; }

  void UpsertEntry(const std::string& board, const StoredEntry& e) override {
    // Without a number the parameter goes out as NULL; the empty text would fail the bigint cast.
    auto n = UserNumber(e.userGuid);
    std::string num = n ? std::to_string(*n) : std::string();
    Run(R"(
INSERT INTO entries (board, user_guid, user_num, username, score, date, extra)
VALUES ($1, $2, $3::bigint, $4, $5::integer, $6::bigint, $7))" +
            sql::kEntryConflict,
        {board, e.userGuid, num, e.username, std::to_string(e.score), std::to_string(e.date),
         e.extra},
        {false, false, !n, false, false, false, false});
  }

  std::vector<StoredEntry> Entries(const std::string& board, const EntryQuery& q) override {
    std::vector<StoredEntry> out;
    if (q.usernameContains.empty()) {
      Result r = Run(kPage, {board, std::to_string(q.notBefore), std::to_string(q.take),
                             std::to_string(q.skip)});
      for (int i = 0; i < PQntuples(r.get()); ++i) {
        out.push_back(EntryAt(r.get(), i));
        // The page uses the same filter and order as the ranking, so with skip 20 its first row
        // has rank 21.
        out.back().rank = q.skip + i + 1;
      }
      return out;
    }
    // strpos takes the filter as plain text, so % and _ in it are not wildcards as they would be
    // with LIKE.
    Result r = Run(kRanked +
                       "WHERE ($3 = '' OR strpos(username, $3) > 0) ORDER BY rank "
                       "LIMIT $4::bigint OFFSET $5::bigint",
                   {board, std::to_string(q.notBefore), q.usernameContains, std::to_string(q.take),
                    std::to_string(q.skip)});
    for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(EntryAt(r.get(), i));
    return out;
  }

  std::optional<StoredEntry> Entry(const std::string& board, const std::string& user) override {
    // A date bound of 0 ranks the user on the whole board, not within a recent period.
    Result r = Run(kRanked + "WHERE user_guid = $3", {board, "0", user});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return EntryAt(r.get(), 0);
  }

  bool DeleteEntry(const std::string& board, const std::string& user) override {
    Result r = Run("DELETE FROM entries WHERE board = $1 AND user_guid = $2", {board, user});
    // PQcmdTuples gives the affected row count as text; the primary key makes it "0" or "1".
    return std::string(PQcmdTuples(r.get())) != "0";
  }

  void PutRecord(const std::string& id, const std::string& json) override {
    Run("INSERT INTO records (id, body) VALUES ($1, $2) "
        "ON CONFLICT (id) DO UPDATE SET body = excluded.body",
        {id, json});
  }

  std::optional<std::string> GetRecord(const std::string& id) override {
    Result r = Run("SELECT body FROM records WHERE id = $1", {id});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Text(r.get(), 0, 0);
  }

  void SetConfig(const std::string& json) override {
    // The key is fixed at 1, so a new record replaces the old one.
    Run("INSERT INTO config (one, body) VALUES (1, $1) "
        "ON CONFLICT (one) DO UPDATE SET body = excluded.body",
        {json});
  }

  std::optional<std::string> Config() override {
    Result r = Run("SELECT body FROM config WHERE one = 1", {});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return Text(r.get(), 0, 0);
  }

  void AddFormPost(const std::string& form, const std::string& fields, std::int64_t t) override {
    Run("INSERT INTO form_posts (form, fields, time) VALUES ($1, $2, $3::bigint)",
        {form, fields, std::to_string(t)});
  }

  std::vector<FormPost> FormPosts() override {
    Result r = Run("SELECT id, form, fields, time FROM form_posts ORDER BY id", {});
    std::vector<FormPost> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      out.push_back({std::stoll(Text(r.get(), i, 0)), Text(r.get(), i, 1), Text(r.get(), i, 2),
                     std::stoll(Text(r.get(), i, 3))});
    }
    return out;
  }

 private:
  PGconn* Connect() const {
    PGconn* c = PQconnectdb(url_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      // The failed connection object holds the message, which must be copied before PQfinish frees
      // both.
      std::string why = PQerrorMessage(c);
      PQfinish(c);
      // ConnectionPool::Take catches this on its way out, gives the slot back and rethrows.
      throw StoreError("postgresql: cannot connect: " + why);
    }
    return c;
  }

  // A connection borrowed for one call; a broken one is closed instead of going back.
  struct Borrowed {
    explicit Borrowed(PostgresStore& store) : lease(store.pool_), conn(lease.get()) {}
    // Runs before the lease member is destroyed, so Discard still takes effect. The transaction
    // check catches a failed schema batch, whose connection is healthy but still inside BEGIN.
    ~Borrowed() {
      if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE)
        lease.Discard();
    }
    ConnectionPool<PGconn>::Lease lease;
    PGconn* conn;
  };

  Result Run(const std::string& sql, const std::vector<std::string>& params,
             const std::vector<bool>& nulls = {}) {
    Borrowed c(*this);
    std::vector<const char*> values;
    for (std::size_t i = 0; i < params.size(); ++i) {
      bool null = i < nulls.size() && nulls[i];
      values.push_back(null ? nullptr : params[i].c_str());
    }
    Result r(PQexecParams(c.conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
    ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Fail(c.conn, "a statement");
    // A PGresult is independent of its connection, so the rows stay readable after c goes back to
    // the pool.
    return r;
  }

  [[noreturn]] static void Fail(PGconn* c, const char* what) {
    throw StoreError(std::string("postgresql: ") + what + " failed: " + PQerrorMessage(c));
  }
  static std::string Text(PGresult* r, int row, int col) {
    return std::string(PQgetvalue(r, row, col), static_cast<std::size_t>(PQgetlength(r, row, col)));
  }
  // The column order is that of kPage and kRanked; a change to one needs the others. kPage sends 0
  // as rank, which Entries overwrites.
  static StoredEntry EntryAt(PGresult* r, int i) {
    return {Text(r, i, 0), std::stoi(Text(r, i, 1)), std::stoll(Text(r, i, 2)),
            Text(r, i, 3), std::stoi(Text(r, i, 4)), Text(r, i, 5)};
  }

  // Kept ahead of pool_, whose open callback reads it.
  std::string url_;
  ConnectionPool<PGconn> pool_;
};

}  // namespace

std::unique_ptr<ServiceStore> OpenPostgresStore(const std::string& url, int connections) {
  // Raised to 1 before the constructor's cast to size_t, where -1 would become a huge limit.
  return std::make_unique<PostgresStore>(url, connections < 1 ? 1 : connections);
}

}  // namespace arena::services
