/*
 * Serves the room board, cloud save records, remote configuration and web form over HTTP in front
 * of a ServiceStore. The constructor registers the routes; Start binds the port and runs the
 * accept loop on its own thread, or a caller uses Bind and then Run on a thread of its own. A
 * request passes the rate limiter, then a route that checks its input and calls the store inside
 * Guarded, so refusals and store failures come back as JSON with an error text. Handlers run on
 * several threads at once.
 */
#include "services/host/ServiceHost.h"

#include <httplib.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "engine/Web.h"
#include "services/LeaderboardClient.h"

namespace arena::services {

namespace {

constexpr int kMaxTake = 100;
// Keeps the cutoff arithmetic small: 36600 days times 86400 is 3162240000 seconds, which needs the
// 64-bit type used there.
constexpr int kMaxTimePeriodDays = 100 * 366;
constexpr std::size_t kMaxUserGuid = 64;
constexpr std::size_t kMaxRecordId = 128;
constexpr std::size_t kMaxExtra = 1024;
constexpr std::size_t kMaxFormFields = 100;
constexpr std::size_t kMaxFormName = 64;
// Past this many addresses the limiter forgets those whose buckets have refilled.
constexpr std::size_t kMaxTrackedAddresses = 10000;

bool HasControl(const std::string& s) {
  for (char c : s) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would turn negative and
    // count as control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

bool IsPlainName(const std::string& s, std::size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Accepts a whole decimal number and nothing around it: "12x" stops before the end, "+5" and " 5"
// do not start, and a value past 64 bits gives an error code. After a false, out may still have
// been written, as "12x" does with 12.
bool ParseInt64(const std::string& text, std::int64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

void Answer(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& why) {
  Answer(res, status, {{"error", why}});
}

nlohmann::json EntryJson(const StoredEntry& e) {
  return {{"Username", e.username}, {"Score", e.score}, {"Date", e.date},
          {"Extra", e.extra},       {"Rank", e.rank},   {"UserGuid", e.userGuid}};
}

// Token buckets by remote address.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  // With 10 tokens a second and a burst of 20, a new address may send 20 requests at once; half a
  // second after it runs dry it has 5 more. A rate of 0 or less turns the limit off.
  bool Allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    if (perSecond_ <= 0) return true;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kMaxTrackedAddresses) Forget(now);
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) Refill(b, now);
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
  }

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  // The caller holds mutex_. The cap at burst_ stops a quiet address from saving up more than one
  // burst, and a time that has not advanced adds nothing.
  void Refill(Bucket& b, std::chrono::steady_clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - b.last).count();
    if (seconds > 0) b.tokens = std::min(burst_, b.tokens + seconds * perSecond_);
    b.last = now;
  }
  // A full bucket equals the one a new address would get, so erasing it changes no answer. Buckets
  // still filling are kept, so the map can stay above the threshold.
  void Forget(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      Refill(it->second, now);
      it = it->second.tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }

  double perSecond_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace

// Dots and slashes are refused, so an id is one path segment and the ".json" suffix can be cut off
// without ambiguity.
bool IsRecordId(const std::string& id) {
  if (id.empty() || id.size() > kMaxRecordId || HasControl(id)) return false;
  return id.find_first_of("/\\.") == std::string::npos;
}

// These paths must match the patterns in Routes, and the two base addresses end in "/" as
// ServicesSettings::Validate demands.
ServicesSettings SettingsForHost(const std::string& origin, const std::string& publicKey) {
  ServicesSettings s;
  s.leaderboardBaseUrl = origin + "/leaderboards/";
  s.roomBoardPublicKey = publicKey;
  s.databaseBaseUrl = origin + "/records/";
  s.configUrl = origin + "/config";
  s.formUrl = origin + "/forms/arena/formResponse";
  return s;
}

struct ServiceHost::Impl {
  // The limiter reads this->options because the parameter of the same name has been moved from by
  // then; options is declared before limiter and so is ready first.
  Impl(ServiceStore& store, ServiceHostOptions options)
      : store(store),
        options(std::move(options)),
        limiter(this->options.rateLimitPerSecond, this->options.rateBurst) {}

  // Held by reference: the store must outlive the host.
  ServiceStore& store;
  ServiceHostOptions options;
  RateLimiter limiter;
  httplib::Server server;
  int port = 0;
  int listenSocket = -1;
  std::thread thread;
  // httplib's stop() does nothing until its accept loop has begun, so a Stop that comes first
  // would leave the loop to run for good. Stop therefore waits for a Run under way to reach
  // the loop (or to end), and a Run that comes after a Stop does not serve.
  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool stopping = false;
  bool running = false;    // a Run is between its start and its end
  bool listening = false;  // that Run has reached httplib's accept loop

  std::int64_t NowSeconds() const {
    auto now = options.utcNow ? options.utcNow() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  }
  // May be called from several request threads at once, so a log function in the options has to
  // cope with that.
  void LogError(const std::string& line) const {
    if (options.log) {
      options.log(line);
    } else {
      std::fprintf(stderr, "services: %s\n", line.c_str());
    }
  }

  // Runs a handler; a store failure answers 503 and is logged, never half-applied.
  template <class F>
  void Guarded(httplib::Response& res, F&& body) {
    // Other exceptions pass through to the exception handler in Routes, which answers 500.
    try {
      body();
    } catch (const StoreError& e) {
      LogError(e.what());
      Refuse(res, 503, "storage is unavailable");
    }
  }

  // As with UserGuid and Form below, false means the refusal is already written to res and the
  // caller just returns.
  bool BoardKey(const httplib::Request& req, httplib::Response& res, std::string& key) {
    key = req.matches[1];
    if (IsPublicKey(key)) return true;
    Refuse(res, 400, "a leaderboard key is 64 lowercase hexadecimal characters");
    return false;
  }
  bool UserGuid(const std::string& user, httplib::Response& res) {
    if (IsPlainName(user, kMaxUserGuid)) return true;
    Refuse(res, 400, "a user id is 1 to 64 letters, digits, '-' or '_'");
    return false;
  }
  bool Form(const httplib::Request& req, httplib::Response& res, FormFields& fields) {
    // A prefix match, so a trailing "; charset=UTF-8" is accepted.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      Refuse(res, 415, "the body must be application/x-www-form-urlencoded");
      return false;
    }
    if (!Web::DecodeForm(req.body, fields)) {
      Refuse(res, 400, "the form body is malformed");
      return false;
    }
    if (fields.size() > kMaxFormFields) {
      Refuse(res, 400, "too many form fields");
      return false;
    }
    return true;
  }

  void Routes() {
    // Keeps the listening socket, to lift httplib's backlog of 5 after it listens: 50 clients
    // connecting at once would otherwise see dropped handshakes.
    server.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      listenSocket = sock;
    });
    // Answers go out whole at once; Nagle's wait against a delayed ACK would cost 40 ms each.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(options.maxBodyBytes);
    server.set_keep_alive_max_count(100000);
    int threads = options.threads < 1 ? 1 : options.threads;
    // httplib makes the task queue once it counts as running, right before its accept loop:
    // from here on its stop() ends that loop.
    server.new_task_queue = [this, threads] {
      {
        std::lock_guard lock(stateMutex);
        listening = true;
      }
      stateChanged.notify_all();
      return new httplib::ThreadPool(threads);
    };
    // Runs before a route is matched, so requests to unknown addresses use up tokens too.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      auto now = options.steadyNow ? options.steadyNow() : std::chrono::steady_clock::now();
      if (limiter.Allow(req.remote_addr, now)) return httplib::Server::HandlerResponse::Unhandled;
      Refuse(res, 429, "too many requests from this address; slow down");
      return httplib::Server::HandlerResponse::Handled;
    });
    // Addresses no route takes, and errors httplib answers itself (an oversized body), still
    // say what went wrong.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      // A refusal from a route or the limiter already has its text, which must not be replaced.
      if (!res.body.empty()) return;
      const char* why = res.status == 404   ? "no such service address"
                        : res.status == 413 ? "the body is larger than the limit"
                                            : "the request cannot be served";
      Refuse(res, res.status, why);
    });
    server.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
          try {
            if (ep) std::rethrow_exception(ep);
          } catch (const std::exception& e) {
            LogError(std::string("request failed: ") + e.what());
          } catch (...) {
            LogError("request failed");
          }
          Refuse(res, 500, "internal error");
        });

    // What the game's link buttons open by default on a local host.
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("Arena services: room board, cloud save, remote configuration, web form\n",
                      "text/plain");
    });

    // The key pattern takes any text without a slash, so a malformed key reaches BoardKey and gets
    // a 400 that explains it, not a 404.
    server.Post(R"(/leaderboards/([^/]*)/entries)", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
      std::string key;
      FormFields fields;
      if (!BoardKey(req, res, key) || !Form(req, res, fields)) return;
      std::map<std::string, std::string> f;
      for (auto& [name, value] : fields) {
        if (!f.emplace(name, value).second) return Refuse(res, 400, "field " + name + " twice");
      }
      StoredEntry e;
      std::int64_t score = 0;
      // operator[] gives an empty string for an absent field: a missing name, score or user id is
      // then refused below, a missing extra is stored as empty.
      e.username = f["username"];
      e.extra = f["extra"];
      e.userGuid = f["userGuid"];
      if (e.username.empty() || e.username.size() >= kMaxUsernameLength || HasControl(e.username))
        return Refuse(res, 400, "a name is 1 to 127 characters, none of them a control character");
      if (e.extra.size() > kMaxExtra || HasControl(e.extra))
        return Refuse(res, 400, "extra is at most 1024 characters, none of them a control one");
      // Parsed as 64 bits first so the range can be tested: 2147483648 parses but is refused, and
      // the cast below loses nothing.
      if (!ParseInt64(f["score"], score) || score < INT32_MIN || score > INT32_MAX)
        return Refuse(res, 400, "score must be a 32-bit integer");
      if (!UserGuid(e.userGuid, res)) return;
      e.score = static_cast<int>(score);
      // The date is the host's, not the client's, and the time filter of the GET route uses the
      // same clock.
      e.date = NowSeconds();
      Guarded(res, [&] {
        store.UpsertEntry(key, e);
        Answer(res, 200, {{"stored", true}});
      });
    });

    server.Get(R"(/leaderboards/([^/]*)/entries)", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
      std::string key;
      if (!BoardKey(req, res, key)) return;
      // Leaves the fallback in out when the parameter is absent; a repeated one, a non-number or a
      // value outside lo to hi is answered with 400.
      auto number = [&](const char* name, std::int64_t fallback, std::int64_t lo, std::int64_t hi,
                        std::int64_t& out) {
        out = fallback;
        if (!req.has_param(name)) return true;
        if (req.get_param_value_count(name) == 1 && ParseInt64(req.get_param_value(name), out) &&
            out >= lo && out <= hi)
          return true;
        Refuse(res, 400,
               std::string(name) + " must be an integer from " + std::to_string(lo) + " to " +
                   std::to_string(hi));
        return false;
      };
      std::int64_t skip = 0, take = kMaxTake, period = 0;
      if (!number("skip", 0, 0, INT32_MAX, skip) || !number("take", kMaxTake, 0, INT32_MAX, take) ||
          !number("timePeriod", 0, 0, kMaxTimePeriodDays, period))
        return;
      EntryQuery q;
      q.skip = static_cast<int>(skip);
      q.take = static_cast<int>(std::min<std::int64_t>(take, kMaxTake));
      q.usernameContains = req.get_param_value("username");
      if (q.usernameContains.size() >= kMaxUsernameLength)
        return Refuse(res, 400, "a name filter is at most 127 characters");
      // A period of 7 gives a cutoff 604800 seconds back; 0 means no cutoff in time.
      q.notBefore = period == 0 ? 0 : NowSeconds() - period * 86400;
      Guarded(res, [&] {
        nlohmann::json list = nlohmann::json::array();
        for (const StoredEntry& e : store.Entries(key, q)) list.push_back(EntryJson(e));
        Answer(res, 200, {{"entries", list}});
      });
    });

    // The last pattern also takes slashes and line breaks, so an odd user id still reaches
    // UserGuid and is refused with a reason.
    server.Get(R"(/leaderboards/([^/]*)/entries/([\s\S]*))",
               [this](const httplib::Request& req, httplib::Response& res) {
                 std::string key, user = req.matches[2];
                 if (!BoardKey(req, res, key) || !UserGuid(user, res)) return;
                 Guarded(res, [&] {
                   auto e = store.Entry(key, user);
                   if (!e) return Refuse(res, 404, "no entry for that user id");
                   Answer(res, 200, EntryJson(*e));
                 });
               });

    server.Delete(R"(/leaderboards/([^/]*)/entries/([\s\S]*))", [this](const httplib::Request& req,
                                                                       httplib::Response& res) {
      std::string key, user = req.matches[2];
      if (!BoardKey(req, res, key) || !UserGuid(user, res)) return;
      // An absent entry is not an error: the answer is 200 with deleted false.
      Guarded(res, [&] { Answer(res, 200, {{"deleted", store.DeleteEntry(key, user)}}); });
    });

    // "save1.json" gives the id "save1"; ".json" alone has no id and "a.b.json" has a dot in it,
    // so both get 400.
    auto recordId = [this](const httplib::Request& req, httplib::Response& res, std::string& id) {
      std::string rest = req.matches[1];
      const std::string suffix = ".json";
      if (rest.size() > suffix.size() && rest.ends_with(suffix)) {
        id = rest.substr(0, rest.size() - suffix.size());
        if (IsRecordId(id)) return true;
      }
      Refuse(res, 400,
             "a record is addressed as <id>.json, the id 1 to 128 characters without '/', '\\', "
             "'.' or control characters");
      return false;
    };
    server.Put(R"(/records/([\s\S]*))",
               [this, recordId](const httplib::Request& req, httplib::Response& res) {
                 std::string id;
                 if (!recordId(req, res, id)) return;
                 if (nlohmann::json::parse(req.body, nullptr, false).is_discarded())
                   return Refuse(res, 400, "the body is not JSON");
                 Guarded(res, [&] {
                   // The body is stored as received, not re-serialised, so key order and number
                   // format are not altered here.
                   store.PutRecord(id, req.body);
                   Answer(res, 200, {{"stored", true}});
                 });
               });
    server.Get(R"(/records/([\s\S]*))",
               [this, recordId](const httplib::Request& req, httplib::Response& res) {
                 std::string id;
                 if (!recordId(req, res, id)) return;
                 Guarded(res, [&] {
                   auto body = store.GetRecord(id);
                   if (!body) return Refuse(res, 404, "no record with that id");
                   res.status = 200;
                   res.set_content(*body, "application/json");
                 });
               });

    server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      // The file, when set, takes the place of the store's record. It is read on every request, so
      // an edit shows without a restart; an unreadable file or bad JSON gives 503 and does not
      // fall back to the store.
      if (!options.configFile.empty()) {
        std::ifstream in(options.configFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in || nlohmann::json::parse(text.str(), nullptr, false).is_discarded()) {
          LogError(options.configFile + ": cannot be read as JSON");
          return Refuse(res, 503, "the configuration record is unavailable");
        }
        res.status = 200;
        res.set_content(text.str(), "application/json");
        return;
      }
      Guarded(res, [&] {
        auto body = store.Config();
        if (!body) return Refuse(res, 404, "no configuration record is set");
        res.status = 200;
        res.set_content(*body, "application/json");
      });
    });

    server.Post(R"(/forms/([^/]*)/formResponse)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  std::string form = req.matches[1];
                  if (!IsPlainName(form, kMaxFormName))
                    return Refuse(res, 400, "a form id is 1 to 64 letters, digits, '-' or '_'");
                  FormFields fields;
                  if (!Form(req, res, fields)) return;
                  // An array of pairs and not an object, so order and repeated names survive:
                  // a=1&a=2 becomes [["a","1"],["a","2"]].
                  nlohmann::json list = nlohmann::json::array();
                  for (auto& [name, value] : fields) list.push_back({name, value});
                  Guarded(res, [&] {
                    store.AddFormPost(form, list.dump(), NowSeconds());
                    Answer(res, 200, {{"stored", true}});
                  });
                });
  }
};

ServiceHost::ServiceHost(ServiceStore& store, ServiceHostOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(options))) {
  impl_->Routes();
}

ServiceHost::~ServiceHost() {
  // Joins the thread that Start made before impl_ goes. A Run on a caller's own thread must have
  // returned by then.
  Stop();
}

bool ServiceHost::Bind(std::string& error) {
  const auto& o = impl_->options;
  int port = o.port == 0 ? impl_->server.bind_to_any_port(o.host)
                         : (impl_->server.bind_to_port(o.host, o.port) ? o.port : -1);
  if (port <= 0) {
    error = "cannot listen on " + o.host + ":" + std::to_string(o.port);
    return false;
  }
  impl_->port = port;
  if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, SOMAXCONN);
  return true;
}

int ServiceHost::port() const {
  return impl_->port;
}

std::string ServiceHost::origin() const {
  return "http://" + impl_->options.host + ":" + std::to_string(impl_->port);
}

// Blocks until Stop and needs a Bind first. A second Run during the first, or one after Stop,
// returns at once.
void ServiceHost::Run() {
  Impl& i = *impl_;
  {
    std::lock_guard lock(i.stateMutex);
    if (i.stopping || i.running) return;
    i.running = true;
  }
  // stateMutex must be free here, because the task queue callback locks it from inside this call.
  i.server.listen_after_bind();
  {
    std::lock_guard lock(i.stateMutex);
    i.running = false;
    i.listening = false;
  }
  i.stateChanged.notify_all();
}

bool ServiceHost::Start(std::string& error) {
  {
    std::lock_guard lock(impl_->stateMutex);
    if (impl_->stopping || impl_->thread.joinable()) {
      error = "the services host has already been started or stopped";
      return false;
    }
  }
  // Binding on the caller's thread means errors are returned and port() is valid when Start
  // returns; clients that connect before the loop begins wait in the backlog.
  if (!Bind(error)) return false;
  impl_->thread = std::thread([this] { Run(); });
  return true;
}

void ServiceHost::Stop() {
  Impl& i = *impl_;
  {
    std::unique_lock lock(i.stateMutex);
    if (!i.stopping) {
      i.stopping = true;
      i.stateChanged.wait(lock, [&i] { return !i.running || i.listening; });
      // The lock is still held, so Run cannot clear listening between the test and the call.
      if (i.listening) i.server.stop();
    }
  }
  // Waits for requests in progress, so a handler must not call Stop.
  if (i.thread.joinable()) i.thread.join();
}

}  // namespace arena::services
