#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/tree_path.h"

namespace quarzel::server {

// One stored leaf: the full path in storage form and the leaf's JSON text.
struct TreeRow {
  std::string path;
  std::string value;
};

// Converts between a JSON value and the rows that store it. Objects and arrays become
// paths (array elements under their index); empty containers and null store nothing, as
// in hosted JSON-tree databases.
class TreeRows {
 public:
  static constexpr std::size_t maxRowsPerWrite = 200000;

  // Throws ApiError (400) for an invalid key or a tree deeper than TreePath::maxDepth.
  static std::vector<TreeRow> Flatten(const TreePath& base, const nlohmann::json& value);
  // Rebuilds the value at `base` from rows of its subtree (sorted or not).
  static nlohmann::json Assemble(const TreePath& base, const std::vector<TreeRow>& rows);
};

}  // namespace quarzel::server
