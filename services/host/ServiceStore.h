#pragma once
// Storage behind `arena services`: room board entries, JSON records, the remote configuration
// record and web form posts. Two implementations share this interface and one set of tests:
// SQLite in a local file (the default) and PostgreSQL for hosts that share one database. Every
// write is durable before it returns, so a host killed after answering loses nothing it
// acknowledged. All methods may be called from several threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace arena::services {

// Storage failed underneath (file, disk, database connection); the message says what.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StoredEntry {
  std::string username;
  int score = 0;
  std::int64_t date = 0;  // seconds since 1970 UTC of the last upload
  std::string extra;
  int rank = 0;  // 1-based, filled by reads
  std::string userGuid;
};

struct EntryQuery {
  int skip = 0;
  int take = 100;
  std::string usernameContains;  // empty: any
  std::int64_t notBefore = 0;    // only entries uploaded at or after this time
};

struct FormPost {
  std::int64_t id = 0;
  std::string form;
  std::string fieldsJson;  // [[name, value], ...] in the order posted
  std::int64_t time = 0;
};

class ServiceStore {
 public:
  virtual ~ServiceStore() = default;
  virtual std::string Describe() const = 0;

  // One entry per user id per board: an upload replaces the user's previous entry.
  virtual void UpsertEntry(const std::string& board, const StoredEntry& entry) = 0;
  // Ranked by score descending, then by the user id read as a number, so rooms come back in
  // room-number order.
  virtual std::vector<StoredEntry> Entries(const std::string& board, const EntryQuery& query) = 0;
  virtual std::optional<StoredEntry> Entry(const std::string& board,
                                           const std::string& userGuid) = 0;
  virtual bool DeleteEntry(const std::string& board, const std::string& userGuid) = 0;

  virtual void PutRecord(const std::string& id, const std::string& json) = 0;
  virtual std::optional<std::string> GetRecord(const std::string& id) = 0;

  virtual void SetConfig(const std::string& json) = 0;
  virtual std::optional<std::string> Config() = 0;

  virtual void AddFormPost(const std::string& form, const std::string& fieldsJson,
                           std::int64_t time) = 0;
  virtual std::vector<FormPost> FormPosts() = 0;
};

// The user id as a number for ordering, or nothing when it is not a short decimal number.
std::optional<std::int64_t> UserNumber(const std::string& userGuid);

std::unique_ptr<ServiceStore> OpenSqliteStore(const std::string& path);
// `url` is a libpq connection string (postgresql://...). Opens up to `connections` connections
// as requests need them.
std::unique_ptr<ServiceStore> OpenPostgresStore(const std::string& url, int connections = 16);

}  // namespace arena::services
