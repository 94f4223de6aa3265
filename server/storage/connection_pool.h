#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quarzel::server {

// Hands each caller its own database connection for the length of one operation; callers
// wait when all are busy.
template <typename Connection>
class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool(&pool), connection(std::move(connection)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection)
        pool->Return(std::move(connection));
    }
    Connection& operator*() { return *connection; }
    Connection* operator->() { return connection.get(); }

   private:
    ConnectionPool* pool;
    std::unique_ptr<Connection> connection;
  };

  void Add(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(connection));
    available.notify_one();
  }

  Lease Acquire() {
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return !idle.empty(); });
    std::unique_ptr<Connection> connection = std::move(idle.back());
    idle.pop_back();
    return Lease(*this, std::move(connection));
  }

  // A connection if one is idle now, without waiting.
  std::optional<Lease> TryAcquire() {
    std::unique_lock lock(mutex);
    if (idle.empty())
      return std::nullopt;
    std::unique_ptr<Connection> connection = std::move(idle.back());
    idle.pop_back();
    return Lease(*this, std::move(connection));
  }

  // Drops every idle connection; call once no lease is outstanding.
  void Clear() {
    std::lock_guard lock(mutex);
    idle.clear();
  }

 private:
  void Return(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex);
    idle.push_back(std::move(connection));
    available.notify_one();
  }

  std::mutex mutex;
  std::condition_variable available;
  std::vector<std::unique_ptr<Connection>> idle;
};

}  // namespace quarzel::server
