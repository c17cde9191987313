#pragma once
// Database connections shared by the host's threads: up to `max` open at once, idle ones reused,
// a caller waiting while all are busy. Opening and closing are the store's.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace arena::services {

template <class Conn>
class ConnectionPool {
 public:
  ConnectionPool(std::size_t max, std::function<Conn*()> open, std::function<void(Conn*)> close)
      : max_(max < 1 ? 1 : max), open_(std::move(open)), close_(std::move(close)) {}
  ~ConnectionPool() {
    for (Conn* c : idle_) close_(c);
  }
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // An idle connection, or a new one while fewer than `max` are open; `open` may throw.
  Conn* Take() {
    {
      std::unique_lock lock(mutex_);
      free_.wait(lock, [this] { return !idle_.empty() || count_ < max_; });
      if (!idle_.empty()) {
        Conn* c = idle_.back();
        idle_.pop_back();
        return c;
      }
      ++count_;
    }
    try {
      return open_();
    } catch (...) {
      Drop(nullptr);
      throw;
    }
  }
  // Hands a connection back; one that is no longer good is closed instead.
  void Give(Conn* c, bool good = true) {
    if (!good) return Drop(c);
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(c);
    }
    free_.notify_one();
  }

  // A connection borrowed for one scope.
  class Lease {
   public:
    explicit Lease(ConnectionPool& pool) : pool_(pool), conn_(pool.Take()) {}
    ~Lease() { pool_.Give(conn_, good_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Conn* get() const { return conn_; }
    // Closes the connection at the end of the lease instead of reusing it.
    void Discard() { good_ = false; }

   private:
    ConnectionPool& pool_;
    Conn* conn_;
    bool good_ = true;
  };

 private:
  void Drop(Conn* c) {
    if (c != nullptr) close_(c);
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    free_.notify_one();
  }

  std::size_t max_;
  std::function<Conn*()> open_;
  std::function<void(Conn*)> close_;
  std::size_t count_ = 0;
  std::vector<Conn*> idle_;
  std::mutex mutex_;
  std::condition_variable free_;
};

}  // namespace arena::services
