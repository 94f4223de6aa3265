/*
 * Takes a JSON value apart into one row per leaf and puts such rows together again. Flatten walks
 * the value depth first, extending the path with each key or index, and an ApiError on the way
 * discards the whole result. Assemble follows each row's path down from the result, creating
 * objects as needed. Arrays do not survive the round trip: ["x","y"] at a is stored as a/0 and a/1
 * and comes back as {"0":"x","1":"y"}.
 */
#include "server/storage/tree_rows.h"

#include "server/core/api_error.h"
#include "server/core/json_text.h"

namespace quarzel::server {
namespace {

void FlattenInto(const std::string& prefix, std::size_t depth, const nlohmann::json& value,
                 std::vector<TreeRow>& out) {
  // Skipping null leaves a gap in an array's indexes: [1,null,2] gives rows for 0 and 2 only.
  if (value.is_null())
    return;
  if (!value.is_object() && !value.is_array()) {
    out.push_back({prefix, DumpJson(value)});
    if (out.size() > TreeRows::maxRowsPerWrite) {
      throw ApiError(
          413, "TooManyValues",
          "a write may hold at most " + std::to_string(TreeRows::maxRowsPerWrite) + " values");
    }
    return;
  }
  // depth counts from the root, not from the base, so a leaf may sit at depth 32 but an object or
  // array there is refused, even an empty one.
  if (depth >= TreePath::maxDepth) {
    throw ApiError(400, "TooDeep",
                   "data nested deeper than " + std::to_string(TreePath::maxDepth) + " levels");
  }
  const auto childPath = [&prefix](const std::string& key) {
    return prefix.empty() ? key : prefix + "/" + key;
  };
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      FlattenInto(childPath(std::to_string(i)), depth + 1, value[i], out);
    }
    return;
  }
  for (const auto& [key, child] : value.items()) {
    std::string error;
    if (!TreePath::IsValidKey(key, error))
      throw ApiError(400, "InvalidKey", error);
    FlattenInto(childPath(key), depth + 1, child, out);
  }
}

}  // namespace

std::vector<TreeRow> TreeRows::Flatten(const TreePath& base, const nlohmann::json& value) {
  std::vector<TreeRow> out;
  // Null passes because it yields no rows; a bare leaf at the root would have an empty path.
  if (base.IsRoot() && !value.is_null() && !value.is_object()) {
    throw ApiError(400, "InvalidValue", "the root of the database can only hold an object");
  }
  FlattenInto(base.Text(), base.Depth(), value, out);
  return out;
}

nlohmann::json TreeRows::Assemble(const TreePath& base, const std::vector<TreeRow>& rows) {
  const std::string baseText = base.Text();
  nlohmann::json result;  // null when nothing is stored
  for (const TreeRow& row : rows) {
    nlohmann::json leaf = nlohmann::json::parse(row.value);
    if (row.path == baseText)
      return leaf;  // a leaf at the base hides nothing else
    const std::string relative = baseText.empty() ? row.path : row.path.substr(baseText.size() + 1);
    nlohmann::json* node = &result;
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = relative.find('/', start);
      const std::string key =
          relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (!node->is_object())
        *node = nlohmann::json::object();
      if (slash == std::string::npos) {
        (*node)[key] = std::move(leaf);
        break;
      }
      node = &(*node)[key];
      start = slash + 1;
    }
  }
  return result;
}

}  // namespace quarzel::server
