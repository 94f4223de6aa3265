#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/tree_path.h"

namespace quarzel::server {

// The locks that order tree writes where the database can run them side by side
// (PostgreSQL): a write takes its path exclusively and each ancestor (the root included)
// shared, so two writes wait for each other only when one path is a prefix of the other,
// and a write of several paths takes the union. Locks are named by a 64-bit hash of the
// path (a collision only orders two writes that need not be) and taken in key order, so
// no two writes wait on each other in a circle.
class TreeWriteLocks {
 public:
  struct Lock {
    std::int64_t key = 0;
    bool exclusive = false;
    bool operator==(const Lock&) const = default;
  };

  static constexpr std::int64_t legacyKey = 7715041;

  static std::int64_t Key(const std::string& pathText);
  // Sorted by key, one entry per key, exclusive where any path needs it so.
  static std::vector<Lock> For(const std::vector<TreePath>& paths);
  // The locks a write takes, after those of its paths, on the display names it claims
  // (folded), so that two accounts claiming one name apply one after the other: sorted by
  // key, one exclusive entry per key, named apart from every path's.
  static std::vector<Lock> ForUserNames(const std::vector<std::string>& folded);
  // True when holding both sets at once is impossible.
  static bool Conflict(const std::vector<Lock>& a, const std::vector<Lock>& b);
};

}  // namespace quarzel::server
