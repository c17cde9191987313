#pragma once
// REST client with promise-style callbacks, for JSON records at an address: Put sends a value
// serialised to JSON, Get reads one back into a type with a from_json. A promise settles once,
// on the engine's thread in a later frame; Then and Catch may be attached any time before that.
// Nothing settles once the owner is destroyed.
//
//   rest.Get<CloudSaveRecord>(url).Then([](const CloudSaveRecord& r) {...})
//       .Catch([](const std::string& error) {...});

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Web.h"

namespace arena::services {

template <class T>
class RestPromise {
 public:
  RestPromise() : state_(std::make_shared<State>()) {}

  RestPromise& Then(std::function<void(const T&)> then) {
    state_->then = std::move(then);
    if (state_->value && state_->then) state_->then(*state_->value);
    return *this;
  }
  RestPromise& Catch(std::function<void(const std::string&)> fail) {
    state_->fail = std::move(fail);
    if (state_->error && state_->fail) state_->fail(*state_->error);
    return *this;
  }

  void Resolve(T value) const {
    if (state_->settled) return;
    state_->settled = true;
    state_->value = std::move(value);
    if (state_->then) state_->then(*state_->value);
  }
  void Reject(std::string error) const {
    if (state_->settled) return;
    state_->settled = true;
    state_->error = std::move(error);
    if (state_->fail) state_->fail(*state_->error);
  }

 private:
  struct State {
    bool settled = false;
    std::optional<T> value;
    std::optional<std::string> error;
    std::function<void(const T&)> then;
    std::function<void(const std::string&)> fail;
  };
  std::shared_ptr<State> state_;
};

// The answer of a Put: the status the server gave.
struct RestResponse {
  long status = 0;
  std::string body;
};

class RestClient {
 public:
  RestClient(Engine& engine, const Object& owner) : engine_(engine), owner_(owner) {}

  template <class T>
  RestPromise<RestResponse> Put(const std::string& url, const T& value) {
    RestPromise<RestResponse> promise;
    nlohmann::ordered_json j = value;
    engine_.web().PutJson(url, j.dump(), &owner_, [promise](const WebResponse& r) {
      if (r.ok()) {
        promise.Resolve({r.status, r.body});
      } else {
        promise.Reject(r.Describe());
      }
    });
    return promise;
  }

  // Rejects on a network error, an error status, a body that is not JSON and one that does not
  // read as a T.
  template <class T>
  RestPromise<T> Get(const std::string& url) {
    RestPromise<T> promise;
    engine_.web().Get(url, &owner_, [promise](const WebResponse& r) {
      if (!r.ok()) return promise.Reject(r.Describe());
      auto j = nlohmann::json::parse(r.body, nullptr, false);
      if (j.is_discarded()) return promise.Reject("the answer is not JSON");
      try {
        promise.Resolve(j.get<T>());
      } catch (const nlohmann::json::exception& e) {
        promise.Reject(std::string("the answer does not fit: ") + e.what());
      }
    });
    return promise;
  }

 private:
  Engine& engine_;
  const Object& owner_;
};

}  // namespace arena::services
