/*
 * Builds a store, then a ServiceHost over it on a free port, and tears both down in reverse. An
 * empty address selects SQLite in a fresh temporary folder, and folder_ stays empty otherwise, so
 * the destructor removes just what was made here.
 */
#include "services/host/LocalServices.h"

#include <stdlib.h>

#include <filesystem>

namespace arena::services {

LocalServices::LocalServices(const std::string& postgresUrl, int threads) {
  if (postgresUrl.empty()) {
    char dir[] = "/tmp/arena-services-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw StoreError("cannot make a temporary folder for the store");
    folder_ = dir;
    store_ = OpenSqliteStore(folder_ + "/services.db");
  } else {
    store_ = OpenPostgresStore(postgresUrl, threads);
  }
  ServiceHostOptions options;
  options.port = 0;
  options.rateLimitPerSecond = 0;
  options.threads = threads;
  host_ = std::make_unique<ServiceHost>(*store_, options);
  std::string error;
  if (!host_->Start(error)) throw StoreError(error);
}

LocalServices::~LocalServices() {
  // The host uses the store by reference, so it goes first.
  host_.reset();
  store_.reset();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

ServicesSettings LocalServices::Settings(const std::string& publicKey) const {
  return SettingsForHost(host_->origin(), publicKey);
}

}  // namespace arena::services
