#pragma once
// The HTTP host for the game's four online services, over one store:
//
//   POST   /leaderboards/<key>/entries          form: username, score, extra, userGuid
//   GET    /leaderboards/<key>/entries?skip=&take=&username=&timePeriod=   (days; 0 all time)
//   GET    /leaderboards/<key>/entries/<userGuid>
//   DELETE /leaderboards/<key>/entries/<userGuid>
//   PUT    /records/<id>.json                    a JSON body, stored as sent
//   GET    /records/<id>.json                    404 for an unknown id
//   GET    /config                               the remote configuration record
//   POST   /forms/<form>/formResponse            form fields, stored with the time
//
// Keys are 64 lowercase hexadecimal characters. Anything malformed gets a 4xx answer with a JSON
// {"error": ...} and changes nothing; a store failure answers 503. The host keeps no state of its
// own beyond the store (and the per-address rate limit), so several can share one PostgreSQL.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "services/ServicesSettings.h"
#include "services/host/ServiceStore.h"

namespace arena::services {

struct ServiceHostOptions {
  std::string host = "127.0.0.1";
  int port = 7460;  // 0 takes a free port
  std::size_t maxBodyBytes = 64 * 1024;
  // Requests a second one address may make on average, and in one burst; 0 turns the limit off.
  double rateLimitPerSecond = 20;
  double rateBurst = 60;
  // Threads answering requests; each open connection holds one while it is kept alive.
  int threads = 64;
  // When set, the configuration record is read from this file on every request instead of the
  // store, so an operator edits it in place.
  std::string configFile;
  // UTC now for upload dates; the system clock when empty.
  std::function<std::chrono::system_clock::time_point()> utcNow;
  // Monotonic time for the rate limit; the steady clock when empty.
  std::function<std::chrono::steady_clock::time_point()> steadyNow;
  // Error lines (store failures); stderr when empty.
  std::function<void(const std::string&)> log;
};

class ServiceHost {
 public:
  ServiceHost(ServiceStore& store, ServiceHostOptions options);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // Binds the address; false (with `error` set) when it cannot.
  bool Bind(std::string& error);
  int port() const;
  // Answers requests until Stop; call from one thread after Bind. Returns at once after a Stop.
  void Run();
  // Binds and starts Run on a thread of the host's own, for programs that host in-process; false
  // (with `error` set) when it cannot bind, or when this host was started or stopped before.
  bool Start(std::string& error);
  // Ends Run, however soon after Start or Run it comes, and joins the host's thread. Safe to
  // call more than once, and before anything started; a stopped host does not serve again.
  void Stop();

  // Base address "http://host:port" of the bound host.
  std::string origin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The services' settings that point at a host at `origin` ("http://127.0.0.1:7460"), with the
// room board under `publicKey`.
ServicesSettings SettingsForHost(const std::string& origin, const std::string& publicKey);

// True for a record id the host stores: 1 to 128 characters, none of them a path separator, a
// dot or a control character.
bool IsRecordId(const std::string& id);

}  // namespace arena::services
