#include "engine/PrefStore.h"

#include <map>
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
  std::map<std::string, std::variant<int, std::string>> values_;
};

}  // namespace

std::unique_ptr<PrefStore> PrefStore::InMemory() {
  return std::make_unique<MemoryPrefStore>();
}

std::unique_ptr<PrefStore> PrefStore::OpenFile(const std::string& path) {
  throw PrefStoreError("preference files are not available yet: " + path);
}

}  // namespace arena
