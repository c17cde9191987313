#pragma once
// The engine's web requests: asynchronous GET, form POST, PUT and DELETE over HTTP on libcurl's
// multi interface. Nothing runs on a thread of ours: Engine::Frame calls Poll, which moves the
// transfers on without blocking and hands each finished one to its callback on the engine's
// thread, never in the frame that started it. A request whose owner has been destroyed delivers
// nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace arena {

struct WebResponse {
  // HTTP status; 0 when no answer came (network error, time-out, refused connection).
  long status = 0;
  std::string body;
  // What went wrong on the way: empty when an answer came, whatever its status.
  std::string error;

  bool networkError() const { return status == 0; }
  // An answer with a status below 400.
  bool ok() const { return status > 0 && status < 400; }
  // One line for logs and error callbacks: the network error or "HTTP <status>: <body start>".
  std::string Describe() const;
};

// Form fields in the order they go into the body.
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::string contentType;  // empty: none sent
  // Whole request, connection included; 0 takes the facility's default.
  double timeoutSeconds = 0;
};

class Web {
 public:
  using Callback = std::function<void(const WebResponse&)>;

  Web();
  ~Web();
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  // Starts a request on behalf of `owner` (a component or object): once the owner is destroyed
  // its callback never runs. A null owner always delivers. Returns an id for Cancel.
  std::uint64_t Send(WebRequest request, const Object* owner, Callback done);
  std::uint64_t Get(std::string url, const Object* owner, Callback done);
  // POST with an application/x-www-form-urlencoded body holding `fields` in order.
  std::uint64_t PostForm(std::string url, const FormFields& fields, const Object* owner,
                         Callback done);
  // PUT of a JSON text (application/json).
  std::uint64_t PutJson(std::string url, std::string json, const Object* owner, Callback done);
  std::uint64_t Delete(std::string url, const Object* owner, Callback done);
  // Drops a request; its callback never runs. False when no such request is in flight.
  bool Cancel(std::uint64_t id);

  // Moves transfers on and delivers the ones that finished before this call. Called by
  // Engine::Frame once a frame; never blocks.
  void Poll();
  // Blocks up to `seconds` until some transfer has something to do; for loops that step an
  // engine against a real server (programs and tests) instead of spinning.
  void WaitForActivity(double seconds);

  std::size_t inFlight() const { return requests_.size(); }
  double defaultTimeoutSeconds() const { return defaultTimeout_; }
  void SetDefaultTimeoutSeconds(double seconds);

  // Percent-encodes `text` for use as one path segment or one form value (RFC 3986 unreserved
  // characters stay as they are).
  static std::string Escape(std::string_view text);
  // Decodes %XX escapes (and "+" as a space when `plusIsSpace`). False on a broken escape.
  static bool Unescape(std::string_view text, bool plusIsSpace, std::string& out);
  // The form body of `fields`: name=value pairs joined with "&", both sides escaped.
  static std::string EncodeForm(const FormFields& fields);
  // Reads a form body back into fields; false on a part that is not name=value or a broken
  // escape.
  static bool DecodeForm(std::string_view body, FormFields& out);

 private:
  struct Transfer;

  void* multi_ = nullptr;  // CURLM*
  double defaultTimeout_ = 15;
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<Transfer>> requests_;
};

}  // namespace arena
