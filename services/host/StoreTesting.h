#pragma once
// Stores for tests: SQLite in a fresh temporary folder, or PostgreSQL in a fresh schema of the
// server named by $ARENA_TEST_POSTGRES (scripts/test.sh starts a private one and sets it).

#include <memory>
#include <string>
#include <vector>

#include "services/host/ServiceStore.h"

namespace arena::services::testing {

enum class StoreKind { Sqlite, Postgres };
const char* StoreKindName(StoreKind kind);

// A store's place that is removed (folder or schema) when this goes away.
class ScratchStore {
 public:
  explicit ScratchStore(StoreKind kind);
  ~ScratchStore();
  ScratchStore(const ScratchStore&) = delete;
  ScratchStore& operator=(const ScratchStore&) = delete;

  // False for PostgreSQL when $ARENA_TEST_POSTGRES is not set.
  bool available() const { return available_; }
  std::unique_ptr<ServiceStore> Open() const;
  // What `arena services` takes to use the same store: {"--data", path} or {"--db", url}.
  std::vector<std::string> HostArgs() const;
  const std::string& folder() const { return folder_; }

 private:
  StoreKind kind_;
  bool available_ = true;
  std::string folder_;  // temporary folder (both kinds: SQLite's file, config files)
  std::string url_;     // PostgreSQL connection address with the schema as its search path
  std::string adminUrl_;
  std::string schema_;
};

// The PostgreSQL server's address, or empty when the tests run without one.
std::string PostgresTestUrl();

}  // namespace arena::services::testing
