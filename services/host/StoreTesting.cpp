/*
 * Gives each test a store location of its own and removes it afterwards. The constructor makes a
 * temporary folder for both kinds and, for PostgreSQL, also a uniquely named schema; Open can then
 * be called repeatedly and reaches the same data each time. Stores should be closed before the
 * ScratchStore goes away, because its destructor drops the schema and deletes the folder.
 */
#include "services/host/StoreTesting.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace arena::services::testing {

namespace {

void Exec(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw StoreError("postgresql test server: " + why);
  }
  PGresult* r = PQexec(c, sql.c_str());
  // Only statements that return no rows pass this check; a SELECT would count as a failure.
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  std::string why = PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw StoreError("postgresql test server: " + why);
}

}  // namespace

const char* StoreKindName(StoreKind kind) {
  return kind == StoreKind::Sqlite ? "sqlite" : "postgresql";
}

std::string PostgresTestUrl() {
  const char* url = std::getenv("ARENA_TEST_POSTGRES");
  return url != nullptr ? url : "";
}

ScratchStore::ScratchStore(StoreKind kind) : kind_(kind) {
  char dir[] = "/tmp/arena-store-XXXXXX";
  if (mkdtemp(dir) != nullptr) folder_ = dir;
  if (kind_ == StoreKind::Sqlite) return;
  adminUrl_ = PostgresTestUrl();
  if (adminUrl_.empty()) {
    available_ = false;
    return;
  }
  std::random_device rd;
  schema_ = "arena_test_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000000);
  Exec(adminUrl_, "CREATE SCHEMA " + schema_);
  // %3D is an encoded "=", so the server receives -csearch_path=<schema>, and the store's
  // unqualified table names resolve to this schema.
  url_ = adminUrl_ + (adminUrl_.find('?') == std::string::npos ? "?" : "&") +
         "options=-csearch_path%3D" + schema_;
}

ScratchStore::~ScratchStore() {
  if (!schema_.empty()) {
    try {
      Exec(adminUrl_, "DROP SCHEMA " + schema_ + " CASCADE");
    } catch (const StoreError&) {
      // The server may be gone already; its folder goes with it.
    }
  }
  // The error_code overload reports failure without throwing, which a destructor needs.
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::unique_ptr<ServiceStore> ScratchStore::Open() const {
  if (kind_ == StoreKind::Sqlite) return OpenSqliteStore(folder_ + "/services.db");
  return OpenPostgresStore(url_, 8);
}

std::vector<std::string> ScratchStore::HostArgs() const {
  if (kind_ == StoreKind::Sqlite) return {"--data", folder_ + "/services.db"};
  return {"--db", url_};
}

}  // namespace arena::services::testing
