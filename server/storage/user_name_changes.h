#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/tree_path.h"
#include "server/storage/tree_rows.h"

namespace quarzel::server {

class RowTransaction;

// What one tree write does to the display names (`users/<uid>/username`), and the index
// that binds each name to one account: a name as TextRules::FoldCase folds it → the uid
// holding it. The write notes each subtree it replaces (Replaced), then, in its own
// transaction and after its tree rows, brings the index in line (Apply), which refuses the
// whole write when another account holds one of its names.
class UserNameChanges {
 public:
  static constexpr const char* usersKey = "users";
  static constexpr const char* nameKey = "username";
  // Set in the meta table once the index was built from the stored names.
  static constexpr const char* indexedMetaKey = "userNamesIndexed";

  struct IndexReport {
    bool built = false;               // false: the database had its index already
    std::size_t names = 0;            // names indexed
    std::size_t unindexed = 0;        // stored names holding U+0000
    std::vector<std::string> losers;  // accounts whose name another (lower) uid holds
  };

  // The subtree at `path` is replaced by `rows` (none: it is deleted). Throws ApiError (400
  // InvalidUserName) for a name holding U+0000, which no index can keep.
  void Replaced(const TreePath& path, const std::vector<TreeRow>& rows);
  // Throws ApiError (409 UserNameTaken) when a name is held by another account, or claimed
  // by two accounts of this write.
  void Apply(RowTransaction& tx) const;

  // Builds the index from the stored names unless the database has it: where several
  // accounts hold one folded name, the lowest uid (byte order) gets it.
  static IndexReport BuildIndex(RowTransaction& tx);
  // The uid of a leaf at users/<uid>/username, else nullopt.
  static std::optional<std::string> NameOwner(const std::string& rowPath);

 private:
  bool all = false;  // every name was replaced (the root or the users list)
  // uid → the folded name it holds after the write; nullopt: none.
  std::map<std::string, std::optional<std::string>> names;
};

}  // namespace quarzel::server
