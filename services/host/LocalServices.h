#pragma once
// The service host inside this process, on 127.0.0.1 and a free port, over SQLite in a temporary
// folder (removed afterwards) or over a given PostgreSQL server. For programs that run a whole
// game on one machine (`arena match`, `arena services-load`) and for tests.

#include <memory>
#include <string>

#include "services/ServicesSettings.h"
#include "services/host/ServiceHost.h"
#include "services/host/ServiceStore.h"

namespace arena::services {

class LocalServices {
 public:
  // Throws StoreError when the store cannot be opened or the host cannot listen. Every request
  // comes from 127.0.0.1 here, so there is no per-address rate limit.
  explicit LocalServices(const std::string& postgresUrl = {}, int threads = 16);
  ~LocalServices();
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  ServiceStore& store() { return *store_; }
  ServiceHost& host() { return *host_; }
  // Settings whose addresses point at this host, with the room board under `publicKey`.
  ServicesSettings Settings(const std::string& publicKey) const;

 private:
  std::string folder_;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<ServiceHost> host_;
};

}  // namespace arena::services
