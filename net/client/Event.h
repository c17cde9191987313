#pragma once
// A multicast event whose handlers may belong to a component: a handler whose owner has been
// destroyed is skipped, and raising survives handlers that add or remove handlers.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace arena::net {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns a token for Remove. With an owner, the handler lives only as long as the owner.
  int Add(Handler handler, const Object* owner = nullptr) {
    int token = ++lastToken_;
    std::weak_ptr<LifeToken> life;
    if (owner != nullptr) life = owner->lifeToken();
    entries_.push_back({token, std::move(handler), owner != nullptr, life});
    return token;
  }
  void Remove(int token) {
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
  }
  void Raise(Args... args) {
    std::vector<Entry> snapshot = entries_;
    for (Entry& e : snapshot) {
      if (!Contains(e.token)) continue;
      if (e.owned) {
        auto life = e.life.lock();
        if (!life || !life->alive) continue;
      }
      e.handler(args...);
    }
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    int token;
    Handler handler;
    bool owned;
    std::weak_ptr<LifeToken> life;
  };
  bool Contains(int token) const {
    for (const Entry& e : entries_) {
      if (e.token == token) return true;
    }
    return false;
  }
  std::vector<Entry> entries_;
  int lastToken_ = 0;
};

}  // namespace arena::net
