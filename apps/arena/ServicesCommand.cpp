// `arena services`: the host of the game's online services (room board leaderboards, cloud save
// records, the remote configuration record, web form posts) on HTTP, over SQLite by default or a
// shared PostgreSQL server. `set-config` and `form-posts` manage the same store from the command
// line; `arena services-load` measures a host under many concurrent clients.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "apps/arena/Commands.h"
#include "apps/arena/ServicesLoad.h"
#include "services/host/ServiceHost.h"
#include "services/host/ServiceStore.h"

namespace arena {
namespace {

// The store choice shared by hosting, set-config and form-posts. When db is not empty it wins and
// data is ignored, even if both were given.
struct StoreSettings {
  std::string data = "arena-services.db";
  std::string db;
};

// Filled by option parsing and read when a callback runs. The two subcommands use only the store
// part; options matters only to RunHost.
struct HostSettings {
  StoreSettings store;
  services::ServiceHostOptions options;
};

// Opens a new store on each call and hands ownership to the caller. The prefix test runs before
// anything is opened, so a --db value such as "shop.db" throws instead of falling back to SQLite.
std::unique_ptr<services::ServiceStore> OpenStore(const StoreSettings& s) {
  if (!s.db.empty()) {
    // A reverse search limited to position 0 matches only at the start of the text, so an address
    // with the scheme further along is refused too.
    if (s.db.rfind("postgresql://", 0) != 0 && s.db.rfind("postgres://", 0) != 0)
      throw services::StoreError("--db must be a postgresql:// connection address");
    return services::OpenPostgresStore(s.db);
  }
  return services::OpenSqliteStore(s.data);
}

// CLI11 keeps references to the two fields, so the settings must outlive parsing;
// AddServicesCommand ensures this with a shared_ptr.
void AddStoreOptions(CLI::App& cmd, StoreSettings& s) {
  cmd.add_option("--data", s.data, "SQLite file of the store")->capture_default_str();
  cmd.add_option("--db", s.db, "PostgreSQL connection address (postgresql://...); replaces --data");
}

// Blocks until SIGINT or SIGTERM arrives. Returns 2 for settings out of range, 1 when the store or
// the host cannot start, and 0 after a signalled stop.
int RunHost(const HostSettings& s) {
  if (s.options.port < 0 || s.options.port > 65535 || s.options.maxBodyBytes == 0 ||
      s.options.rateLimitPerSecond < 0 || s.options.rateBurst < 1 || s.options.threads < 1) {
    std::fprintf(stderr,
                 "services: --port must be 0..65535, --max-body above 0, --rate-limit 0 or more, "
                 "--rate-burst and --threads 1 or more\n");
    return 2;
  }
  // The answering threads inherit this mask, so the signals reach only sigwait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // This has to come before the store is opened and the host started, because a thread takes its
  // mask when it is created. A thread with the signals unblocked could receive one, and the
  // process would then end without host.Stop(). A signal that arrives during startup stays pending
  // until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::unique_ptr<services::ServiceStore> store;
  try {
    store = OpenStore(s.store);
  } catch (const services::StoreError& e) {
    std::fprintf(stderr, "services: %s\n", e.what());
    return 1;
  }
  // The host works on the store without owning it. Declared after the store, it is destroyed
  // first, so the store outlives it on every return path.
  services::ServiceHost host(*store, s.options);
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "services: %s\n", error.c_str());
    return 1;
  }
  // Tests and scripts read the bound port from this line.
  std::printf("services listening on %s (store: %s)\n", host.origin().c_str(),
              store->Describe().c_str());
  // Output to a pipe is buffered in full, so without the flush a waiting script would not see the
  // port while this thread sleeps in sigwait.
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  host.Stop();
  std::printf("services stopped on %s\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
  std::fflush(stdout);
  return 0;
}

// Checks the whole file before opening the store, so an unreadable or malformed file leaves the
// present record as it was.
int SetConfig(const StoreSettings& s, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  // A failed open leaves in failed and is reported as unreadable. An empty file marks only text as
  // failed, so it passes that test and is turned down by the JSON check instead.
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "services set-config: %s cannot be read\n", file.c_str());
    return 1;
  }
  // With exceptions off, bad JSON gives a discarded value. Arrays, numbers and strings parse well
  // but are refused by the object test.
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    std::fprintf(stderr, "services set-config: %s is not a JSON object\n", file.c_str());
    return 1;
  }
  try {
    // The record is written from the parsed document, not the file's text, so spacing is lost and
    // keys are sorted: {"b": 1, "a": 2} is stored as {"a":2,"b":1}. The temporary store closes at
    // the end of this statement.
    OpenStore(s)->SetConfig(doc.dump());
  } catch (const services::StoreError& e) {
    std::fprintf(stderr, "services set-config: %s\n", e.what());
    return 1;
  }
  std::printf("configuration record set from %s\n", file.c_str());
  return 0;
}

int ListFormPosts(const StoreSettings& s) {
  try {
    for (const services::FormPost& p : OpenStore(s)->FormPosts()) {
      // The stored fields text is parsed so that it nests as JSON: {"a":"b"} prints as an object
      // under "fields", not as one escaped string.
      nlohmann::json line = {{"id", p.id},
                             {"form", p.form},
                             {"time", p.time},
                             {"fields", nlohmann::json::parse(p.fieldsJson, nullptr, false)}};
      // dump() without an indent escapes line breaks inside values, so a post stays on one line
      // and the output can be read line by line.
      std::printf("%s\n", line.dump().c_str());
    }
  } catch (const services::StoreError& e) {
    std::fprintf(stderr, "services form-posts: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

void AddServicesCommand(CLI::App& app) {
  // The options are bound to fields of this object and the callbacks run after this function
  // returns, so each callback holds a share of it.
  auto s = std::make_shared<HostSettings>();
  CLI::App* cmd =
      app.add_subcommand("services",
                         "Run the host of the online services (room board, cloud save, remote "
                         "configuration, web form) on HTTP");
  // No subcommand means run the host; at most one of set-config and form-posts may be named.
  cmd->require_subcommand(0, 1);
  cmd->add_option("--host", s->options.host, "Address to listen on")->capture_default_str();
  cmd->add_option("--port", s->options.port, "TCP port; 0 takes a free one")->capture_default_str();
  AddStoreOptions(*cmd, s->store);
  cmd->add_option("--config-file", s->options.configFile,
                  "Serve the configuration record from this JSON file (read on every request)");
  cmd->add_option("--max-body", s->options.maxBodyBytes, "Largest request body, in bytes")
      ->capture_default_str();
  cmd->add_option("--rate-limit", s->options.rateLimitPerSecond,
                  "Requests per second one address may make on average; 0: no limit")
      ->capture_default_str();
  cmd->add_option("--rate-burst", s->options.rateBurst, "Requests one address may make at once")
      ->capture_default_str();
  cmd->add_option("--threads", s->options.threads, "Threads answering requests")
      ->capture_default_str();

  auto configFile = std::make_shared<std::string>();
  CLI::App* setConfig =
      cmd->add_subcommand("set-config", "Store the configuration record from a JSON file");
  setConfig->add_option("file", *configFile, "JSON file of the record")->required();
  setConfig->callback([s, configFile] {
    int rc = SetConfig(s->store, *configFile);
    // Callbacks return nothing, so a non-zero result leaves the parse as an exception carrying the
    // exit status.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
  CLI::App* posts = cmd->add_subcommand("form-posts",
                                        "List the stored web form posts, one JSON "
                                        "line each");
  posts->callback([s] {
    int rc = ListFormPosts(s->store);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
  cmd->callback([s, cmd] {
    // CLI11 runs this parent callback even when a subcommand was given. Without the early return,
    // set-config would store the record and then start a host.
    if (!cmd->get_subcommands().empty()) return;
    int rc = RunHost(*s);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });

  AddServicesLoadCommand(app);
}

}  // namespace arena
