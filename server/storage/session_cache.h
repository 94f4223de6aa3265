#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quarzel::server {

// Sessions the database confirmed lately, so that a request need not ask it who sent it.
// Bounded (the least recently used entry goes first); an entry is never answered past its
// expiry, and a revocation takes it out at once.
class SessionCache {
 public:
  explicit SessionCache(std::size_t capacity) : capacity(capacity) {}

  // The uid of a cached, unexpired session.
  std::optional<std::string> Find(const std::string& tokenHash, std::int64_t now);
  // Taken before the database is asked, and handed to Remember with its answer.
  std::uint64_t Stamp() const { return revocations.load(); }
  // Keeps a session the database just confirmed, unless a revocation came since `stamp`
  // (the answer may predate it).
  void Remember(const std::string& tokenHash, const std::string& uid, std::int64_t expiresAt,
                std::uint64_t stamp);
  void Forget(const std::string& tokenHash);
  void ForgetAll();
  std::size_t Size();

 private:
  struct Entry {
    std::string uid;
    std::int64_t expiresAt = 0;
    std::list<std::string>::iterator use;
  };

  const std::size_t capacity;
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  std::list<std::string> recency;  // most recently used first
  std::atomic<std::uint64_t> revocations{0};
};

}  // namespace quarzel::server
