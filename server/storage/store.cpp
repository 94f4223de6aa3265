#include "server/storage/store.h"

#include "server/core/api_error.h"

namespace quarzel::server {
namespace {

// A leaf stored at an ancestor would shadow the new subtree, so it goes.
void DeleteAncestorLeaves(RowTransaction& tx, const TreePath& path) {
  for (const std::string& ancestor : path.AncestorTexts())
    tx.DeleteExact(ancestor);
}

void ReplaceIn(RowTransaction& tx, const TreePath& path, const std::vector<TreeRow>& rows) {
  tx.DeleteSubtree(path.Text());
  if (rows.empty())
    return;
  DeleteAncestorLeaves(tx, path);
  for (const TreeRow& row : rows)
    tx.Upsert(row);
}

}  // namespace

std::optional<nlohmann::json> Store::Read(const TreePath& path) {
  std::vector<TreeRow> rows;
  RunRead([&](RowTransaction& tx) { rows = tx.SelectSubtree(path.Text()); });
  if (rows.empty())
    return std::nullopt;
  return TreeRows::Assemble(path, rows);
}

void Store::Replace(const TreePath& path, const nlohmann::json& value) {
  const std::vector<TreeRow> rows = TreeRows::Flatten(path, value);
  RunWrite([&](RowTransaction& tx) { ReplaceIn(tx, path, rows); });
}

void Store::Update(const TreePath& path, const nlohmann::json& children) {
  if (!children.is_object()) {
    throw ApiError(400, "InvalidValue", "an update needs a JSON object of children");
  }
  std::vector<std::pair<TreePath, std::vector<TreeRow>>> writes;
  for (const auto& [key, value] : children.items()) {
    std::string error;
    const std::optional<TreePath> relative = TreePath::Parse(key, error);
    if (!relative || relative->IsRoot()) {
      throw ApiError(400, "InvalidKey", relative ? "empty key in update" : error);
    }
    const TreePath target = path.Append(*relative);
    if (target.Depth() > TreePath::maxDepth) {
      throw ApiError(400, "TooDeep", "path deeper than " + std::to_string(TreePath::maxDepth));
    }
    writes.emplace_back(target, TreeRows::Flatten(target, value));
  }
  RunWrite([&](RowTransaction& tx) {
    for (const auto& [target, rows] : writes)
      ReplaceIn(tx, target, rows);
  });
}

void Store::Remove(const TreePath& path) {
  RunWrite([&](RowTransaction& tx) { tx.DeleteSubtree(path.Text()); });
}

void Store::SeedIfNew(const std::vector<std::pair<TreePath, nlohmann::json>>& entries) {
  std::vector<std::pair<TreePath, std::vector<TreeRow>>> writes;
  writes.reserve(entries.size());
  for (const auto& [path, value] : entries)
    writes.emplace_back(path, TreeRows::Flatten(path, value));
  RunWrite([&](RowTransaction& tx) {
    if (tx.GetMeta("seeded"))
      return;
    for (const auto& [path, rows] : writes) {
      if (tx.SelectSubtree(path.Text()).empty())
        ReplaceIn(tx, path, rows);
    }
    tx.SetMeta("seeded", "1");
  });
}

}  // namespace quarzel::server
