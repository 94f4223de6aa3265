/*
 * Keeps a map of sessions and a list of their token hashes in order of use, both changed under one
 * mutex so that they hold the same keys. Revocations are counted under that mutex too, which lets
 * Remember refuse a database answer older than the latest one.
 */
#include "server/storage/session_cache.h"

namespace quarzel::server {

std::optional<std::string> SessionCache::Find(const std::string& tokenHash, std::int64_t now) {
  std::lock_guard lock(mutex);
  const auto it = entries.find(tokenHash);
  if (it == entries.end())
    return std::nullopt;
  // The expiry second itself is too late: an entry with expiresAt 100 is answered at 99 and
  // dropped at 100.
  if (it->second.expiresAt <= now) {
    recency.erase(it->second.use);
    entries.erase(it);
    return std::nullopt;
  }
  // Moving the node keeps the entry's stored iterator valid.
  recency.splice(recency.begin(), recency, it->second.use);
  return it->second.uid;
}

void SessionCache::Remember(const std::string& tokenHash, const std::string& uid,
                            std::int64_t expiresAt, std::uint64_t stamp) {
  if (capacity == 0)
    return;
  std::lock_guard lock(mutex);
  // Checked under the lock that Forget takes, so a revocation is either seen here or
  // removes the entry after.
  if (revocations.load() != stamp)
    return;
  if (const auto it = entries.find(tokenHash); it != entries.end()) {
    it->second.uid = uid;
    it->second.expiresAt = expiresAt;
    recency.splice(recency.begin(), recency, it->second.use);
    return;
  }
  if (entries.size() >= capacity) {
    // The map goes first, as its key is read from the node pop_back destroys.
    entries.erase(recency.back());
    recency.pop_back();
  }
  recency.push_front(tokenHash);
  entries.emplace(tokenHash, Entry{uid, expiresAt, recency.begin()});
}

void SessionCache::Forget(const std::string& tokenHash) {
  std::lock_guard lock(mutex);
  // Counted even for an uncached token, since a lookup under way may be about to remember it.
  ++revocations;
  if (const auto it = entries.find(tokenHash); it != entries.end()) {
    recency.erase(it->second.use);
    entries.erase(it);
  }
}

void SessionCache::ForgetAll() {
  std::lock_guard lock(mutex);
  ++revocations;
  entries.clear();
  recency.clear();
}

std::size_t SessionCache::Size() {
  std::lock_guard lock(mutex);
  return entries.size();
}

}  // namespace quarzel::server
