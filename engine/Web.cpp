/*
 * Runs HTTP requests on libcurl's multi interface without blocking the caller, and encodes and
 * decodes form bodies. The Get, PostForm, PutJson and Delete helpers fill a WebRequest and pass it
 * to Send, which queues a Transfer. Nothing moves until Poll is called: it drives the transfers,
 * takes out the finished ones and runs their callbacks on the calling thread. Cancel only marks a
 * request, and Poll drops it later. WaitForActivity lets a caller sleep between polls.
 */
#include "engine/Web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace arena {

namespace {
// An answer larger than this is a misbehaving server, not a record or a board page.
constexpr std::size_t kMaxResponseBytes = 8 * 1024 * 1024;
// Caps the connect phase alone: a 30-second request still gives up connecting after 10, while a
// 3-second one gets 3.
constexpr double kMaxConnectSeconds = 10;

CURLM* Multi(void* m) {
  return static_cast<CURLM*>(m);
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Quotes at most the first 200 bytes of the body, so a long error page stays readable in a log.
std::string WebResponse::Describe() const {
  if (networkError()) return error.empty() ? std::string("no answer") : error;
  std::string text = "HTTP " + std::to_string(status);
  if (!body.empty()) text += ": " + body.substr(0, 200);
  return text;
}

// One request and everything libcurl points at while it runs. Held by unique_ptr so its address
// stays fixed when requests_ grows, since the write callback receives that address.
struct Web::Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;  // kept alive for the transfer: libcurl reads it in place
  std::string url;
  std::string response;
  bool tooLarge = false;
  bool hasOwner = false;
  std::shared_ptr<LifeToken> owner;
  Callback done;
  bool cancelled = false;

  // The easy handle goes before the header list it uses, and must already be out of the multi
  // handle.
  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (headers != nullptr) curl_slist_free_all(headers);
  }

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::size_t n = size * count;
    // Checked before appending, so the buffer never exceeds the limit; an answer of exactly 8 MiB
    // still passes.
    if (t->response.size() + n > kMaxResponseBytes) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->response.append(data, n);
    return n;
  }
};

Web::Web() {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // reference-counted; safe beside other engines
  multi_ = curl_multi_init();
}

Web::~Web() {
  // Requests still in flight are dropped without their callbacks. Each handle leaves the multi
  // handle before clear() frees it, and the multi handle goes last.
  for (auto& t : requests_) curl_multi_remove_handle(Multi(multi_), t->easy);
  requests_.clear();
  curl_multi_cleanup(Multi(multi_));
  curl_global_cleanup();
}

void Web::SetDefaultTimeoutSeconds(double seconds) {
  assert(seconds > 0);
  // Builds without asserts ignore a value that is not positive. Requests already sent keep the
  // timeout they started with.
  if (seconds > 0) defaultTimeout_ = seconds;
}

std::uint64_t Web::Send(WebRequest request, const Object* owner, Callback done) {
  auto t = std::make_unique<Transfer>();
  t->id = nextId_++;
  t->url = std::move(request.url);
  t->body = std::move(request.body);
  t->done = std::move(done);
  if (owner != nullptr) {
    t->hasOwner = true;
    // The token is kept instead of the owner pointer, so Poll can tell that the owner is gone
    // without touching it.
    t->owner = owner->lifeToken();
  }
  t->easy = curl_easy_init();
  CURL* e = t->easy;
  double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : defaultTimeout_;
  // Rounded up because libcurl reads 0 as "no timeout": 0.0004 s becomes 1 ms.
  auto ms = [](double s) { return static_cast<long>(std::ceil(s * 1000)); };
  curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Stops libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms(timeout));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms(std::min(timeout, kMaxConnectSeconds)));
  // A URL with any other scheme, such as file:, fails instead of being fetched.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  if (request.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // POST and PUT set a body even when it is empty; DELETE sets one only when there is something
    // to send.
    if (request.method != "DELETE" || !t->body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
      // The explicit size lets a body contain NUL bytes.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    }
  }
  if (!request.contentType.empty()) {
    t->headers = curl_slist_append(t->headers, ("Content-Type: " + request.contentType).c_str());
  }
  // No "100 continue" round trip before a body.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_multi_add_handle(Multi(multi_), e);
  std::uint64_t id = t->id;
  requests_.push_back(std::move(t));
  return id;
}

std::uint64_t Web::Get(std::string url, const Object* owner, Callback done) {
  WebRequest r;
  r.url = std::move(url);
  return Send(std::move(r), owner, std::move(done));
}

std::uint64_t Web::PostForm(std::string url, const FormFields& fields, const Object* owner,
                            Callback done) {
  WebRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = EncodeForm(fields);
  r.contentType = "application/x-www-form-urlencoded";
  return Send(std::move(r), owner, std::move(done));
}

std::uint64_t Web::PutJson(std::string url, std::string json, const Object* owner, Callback done) {
  WebRequest r;
  r.method = "PUT";
  r.url = std::move(url);
  r.body = std::move(json);
  r.contentType = "application/json";
  return Send(std::move(r), owner, std::move(done));
}

std::uint64_t Web::Delete(std::string url, const Object* owner, Callback done) {
  WebRequest r;
  r.method = "DELETE";
  r.url = std::move(url);
  return Send(std::move(r), owner, std::move(done));
}

// Only marks the request; libcurl keeps the transfer until the next Poll. Returns false for an
// unknown id, one that Poll has already taken out, or one cancelled before.
bool Web::Cancel(std::uint64_t id) {
  auto it =
      std::find_if(requests_.begin(), requests_.end(), [id](const auto& t) { return t->id == id; });
  if (it == requests_.end()) return false;
  if ((*it)->cancelled) return false;
  (*it)->cancelled = true;
  return true;
}

void Web::Poll() {
  // Nothing in flight: no transfer can have finished or be waiting to go.
  if (requests_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  // Take every finished transfer out first: callbacks may start or cancel requests.
  std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> done;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Copied out first, because removing the handle invalidates msg.
    CURLcode code = msg->data.result;
    CURL* easy = msg->easy_handle;
    curl_multi_remove_handle(Multi(multi_), easy);
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [easy](const auto& t) { return t->easy == easy; });
    if (it == requests_.end()) continue;
    done.emplace_back(std::move(*it), code);
    requests_.erase(it);
  }
  // Cancelled transfers still in flight go now.
  for (auto it = requests_.begin(); it != requests_.end();) {
    // Done before any callback runs, so no callback can change requests_ during this loop.
    if ((*it)->cancelled) {
      curl_multi_remove_handle(Multi(multi_), (*it)->easy);
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [t, code] : done) {
    if (t->cancelled) continue;
    // Checked just before each callback, so an owner destroyed by an earlier callback in this
    // batch is not called.
    if (t->hasOwner && !t->owner->alive) continue;
    WebResponse response;
    // Any complete HTTP answer lands here, a 404 or 500 included; the caller must look at the
    // status.
    if (code == CURLE_OK) {
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &response.status);
      response.body = std::move(t->response);
    } else if (t->tooLarge) {
      response.error = "answer from " + t->url + " is larger than the limit";
    } else {
      response.error = std::string(curl_easy_strerror(code)) + " (" + t->url + ")";
    }
    if (t->done) t->done(response);
  }
}

void Web::WaitForActivity(double seconds) {
  if (requests_.empty() || seconds <= 0) return;
  int fds = 0;
  // Rounded up so that a wait under a millisecond does not become 0 and turn the caller's loop
  // into a busy spin.
  curl_multi_poll(Multi(multi_), nullptr, 0, static_cast<int>(std::ceil(seconds * 1000)), &fds);
}

std::string Web::Escape(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so bytes above 127 give a table index from 0 to 15: byte 0xC3 yields 12 and 3,
    // written "%C3".
    auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Returns false on a cut-off or non-hex escape, leaving in `out` what was decoded up to there.
// Only form data should pass plusIsSpace; elsewhere '+' stands for itself.
bool Web::Unescape(std::string_view text, bool plusIsSpace, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist: "%2" has size 2, so at i = 0 the test 2 >= 2 rejects it.
      if (i + 2 >= text.size()) return false;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::string Web::EncodeForm(const FormFields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Every field adds at least "=", so an empty body means this is the first one, even if earlier
    // names and values could be empty.
    if (!body.empty()) body.push_back('&');
    body += Escape(name);
    body.push_back('=');
    body += Escape(value);
  }
  return body;
}

// Reverses EncodeForm and also accepts '+' for a space. An empty body is an empty list; on failure
// `out` keeps the pairs read before the bad one.
bool Web::DecodeForm(std::string_view body, FormFields& out) {
  out.clear();
  if (body.empty()) return true;
  std::size_t start = 0;
  // The <= lets a trailing '&' count as one more, empty part, which is refused: "a=1&" fails,
  // while "a=1" moves start to 4, past its size of 3, and ends.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view part = body.substr(start, end - start);
    // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) return false;
    std::string name, value;
    if (!Unescape(part.substr(0, eq), true, name) || !Unescape(part.substr(eq + 1), true, value))
      return false;
    out.emplace_back(std::move(name), std::move(value));
    start = end + 1;
  }
  return true;
}

}  // namespace arena
