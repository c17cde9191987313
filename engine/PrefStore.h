#pragma once
// Persistent preferences of one player profile: integers and strings under case-sensitive keys.
// A key never written reads as 0 or as the empty string.

#include <memory>
#include <stdexcept>
#include <string>

namespace arena {

// A preference file that cannot be opened, read or written. The message names the file; a file
// that fails to open is left exactly as it was.
class PrefStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrefStore {
 public:
  // Opens (creating when missing) the profile file at `path`, an SQLite database. Throws
  // PrefStoreError when the file is damaged or not a preference file; it is never wiped.
  // Every Set and Delete writes through in its own transaction, so a killed process loses
  // nothing it has written; Save also flushes to the storage device, so a power cut loses nothing
  // saved. Setting a key to the value it holds writes nothing. Reads and writes throw
  // PrefStoreError when the file fails underneath (disk full, I/O error).
  static std::unique_ptr<PrefStore> OpenFile(const std::string& path);
  // A store that lives in memory only, for tests and throwaway players.
  static std::unique_ptr<PrefStore> InMemory();

  virtual ~PrefStore() = default;

  // A key holds one value, an int or a string; reading it as the other type gives the fallback.
  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  // Replaces whatever the key held, a string included.
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& fallback = {}) const = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Makes every change so far durable.
  virtual void Save() = 0;
};

}  // namespace arena
