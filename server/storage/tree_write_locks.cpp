#include "server/storage/tree_write_locks.h"

#include <algorithm>
#include <map>

namespace quarzel::server {

namespace {

// FNV-1a: the same key in every process and on every machine.
std::int64_t Hash(const char* space, const std::string& text) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](unsigned char c) {
    hash ^= c;
    hash *= 1099511628211ULL;
  };
  for (const char* c = space; *c != '\0'; ++c)
    mix(static_cast<unsigned char>(*c));
  for (const char c : text)
    mix(static_cast<unsigned char>(c));
  return static_cast<std::int64_t>(hash);
}

}  // namespace

std::int64_t TreeWriteLocks::Key(const std::string& pathText) {
  return Hash("quarzel-tree:", pathText);
}

std::vector<TreeWriteLocks::Lock> TreeWriteLocks::ForUserNames(
    const std::vector<std::string>& folded) {
  std::vector<Lock> locks;
  locks.reserve(folded.size());
  for (const std::string& name : folded)
    locks.push_back({Hash("quarzel-name:", name), true});
  std::sort(locks.begin(), locks.end(), [](const Lock& a, const Lock& b) { return a.key < b.key; });
  locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
  return locks;
}

std::vector<TreeWriteLocks::Lock> TreeWriteLocks::For(const std::vector<TreePath>& paths) {
  std::map<std::int64_t, bool> modes;  // key → exclusive
  // Servers before these locks took this one key exclusively for every write; taking it
  // shared keeps their writes ordered with these while an upgrade is rolled out.
  modes.emplace(legacyKey, false);
  for (const TreePath& path : paths) {
    modes.try_emplace(Key(""), false);
    for (const std::string& ancestor : path.AncestorTexts())
      modes.try_emplace(Key(ancestor), false);
    if (path.IsRoot())
      modes[Key("")] = true;
    else
      modes[Key(path.Text())] = true;
  }
  std::vector<Lock> locks;
  locks.reserve(modes.size());
  for (const auto& [key, exclusive] : modes)
    locks.push_back({key, exclusive});
  return locks;
}

bool TreeWriteLocks::Conflict(const std::vector<Lock>& a, const std::vector<Lock>& b) {
  for (const Lock& x : a) {
    const auto it = std::lower_bound(b.begin(), b.end(), x.key,
                                     [](const Lock& l, std::int64_t key) { return l.key < key; });
    if (it != b.end() && it->key == x.key && (x.exclusive || it->exclusive))
      return true;
  }
  return false;
}

}  // namespace quarzel::server
