/*
 * Turns reads and writes of JSON values into row operations on tree paths, which a back end runs
 * through RunRead, RunWrite, RunScan and RunQuickSelect. A replacing write flattens its JSON to
 * rows first, then deletes and inserts inside one transaction, where the matching changes to the
 * display-name index are applied too. Session lookups try the shared in-memory cache and fall back
 * to the database when the cache has no answer or may have missed a revocation.
 */
#include "server/storage/store.h"

#include "server/core/api_error.h"
#include "server/core/logger.h"
#include "server/core/text_rules.h"
#include "server/storage/user_name_changes.h"

namespace quarzel::server {
namespace {

// A leaf stored at an ancestor would shadow the new subtree, so it goes.
void DeleteAncestorLeaves(RowTransaction& tx, const TreePath& path) {
  for (const std::string& ancestor : path.AncestorTexts())
    tx.DeleteExact(ancestor);
}

// Clears the subtree first, so that old rows absent from the new value do not survive. With no
// rows this is a plain delete and the ancestors stay as they are. Otherwise, writing a/b/c while a
// leaf is stored at a/b removes that leaf, since a path holds either a value or children.
void ReplaceIn(RowTransaction& tx, const TreePath& path, const std::vector<TreeRow>& rows) {
  tx.DeleteSubtree(path.Text());
  if (rows.empty())
    return;
  DeleteAncestorLeaves(tx, path);
  for (const TreeRow& row : rows)
    tx.Upsert(row);
}

// Reads that either need no waiting or are not taken: answered before Read returns.
class AtOnceReader : public QuickReader {
 public:
  explicit AtOnceReader(Store& store) : store(store) {}
  // `done` runs inside this call, so the caller must be ready for its result before calling. A
  // served result without rows means the subtree has more than `maxRows` of them.
  void Read(const TreePath& path, std::size_t maxRows, Done done) override {
    Result result;
    result.served = store.QuickReadRowsUpTo(path, maxRows, result.rows);
    done(std::move(result));
  }

 private:
  Store& store;
};

}  // namespace

// The reader keeps a reference to this store, which must outlive it. The loop is not needed, as
// the read is done on the calling thread.
std::unique_ptr<QuickReader> Store::MakeQuickReader(boost::asio::io_context&) {
  if (!QuickReads())
    return nullptr;
  return std::make_unique<AtOnceReader>(*this);
}

std::optional<nlohmann::json> Store::Read(const TreePath& path) {
  std::vector<TreeRow> rows;
  RunRead([&](RowTransaction& tx) { rows = tx.SelectSubtree(path.Text()); });
  if (rows.empty())
    return std::nullopt;
  return TreeRows::Assemble(path, rows);
}

std::optional<std::vector<TreeRow>> Store::ReadRowsUpTo(const TreePath& path, std::size_t maxRows) {
  std::vector<TreeRow> rows;
  // One row beyond the limit tells a full subtree from an oversized one without reading all of it:
  // with maxRows 100, getting 101 rows means too many, while 100 is the complete answer.
  RunRead([&](RowTransaction& tx) { rows = tx.SelectSubtree(path.Text(), maxRows + 1); });
  if (rows.size() > maxRows)
    return std::nullopt;
  return rows;
}

bool Store::QuickReadRowsUpTo(const TreePath& path, std::size_t maxRows,
                              std::optional<std::vector<TreeRow>>& rows) {
  std::vector<TreeRow> read;
  if (!RunQuickSelect(path.Text(), maxRows + 1, read))
    return false;
  if (read.size() > maxRows)
    rows.reset();
  else
    rows = std::move(read);
  return true;
}

void Store::Scan(const TreePath& path, std::size_t batchRows, const RowSink& sink) {
  // A batch size of 0 is raised to 1, so a back end never gets a batch that can hold no row.
  RunScan(path.Text(), std::max<std::size_t>(batchRows, 1), sink);
}

void Store::Replace(const TreePath& path, const nlohmann::json& value) {
  const std::vector<TreeRow> rows = TreeRows::Flatten(path, value);
  UserNameChanges names;
  names.Replaced(path, rows);
  // The work captures locals by reference, so RunWrite must be done with it before returning.
  RunWrite({path}, [&](RowTransaction& tx) {
    ReplaceIn(tx, path, rows);
    names.Apply(tx);
  });
}

void Store::Update(const TreePath& path, const nlohmann::json& children) {
  if (!children.is_object()) {
    throw ApiError(400, "InvalidValue", "an update needs a JSON object of children");
  }
  std::vector<std::pair<TreePath, std::vector<TreeRow>>> writes;
  // Keys are all parsed and checked before RunWrite, so one bad key rejects the whole update with
  // nothing written.
  for (const auto& [key, value] : children.items()) {
    std::string error;
    const std::optional<TreePath> relative = TreePath::Parse(key, error);
    if (!relative || relative->IsRoot()) {
      throw ApiError(400, "InvalidKey", relative ? "empty key in update" : error);
    }
    const TreePath target = path.Append(*relative);
    // Measured on the joined path: a key that is short enough alone can still end too deep below
    // `path`.
    if (target.Depth() > TreePath::maxDepth) {
      throw ApiError(400, "TooDeep", "path deeper than " + std::to_string(TreePath::maxDepth));
    }
    writes.emplace_back(target, TreeRows::Flatten(target, value));
  }
  std::vector<TreePath> targets;
  targets.reserve(writes.size());
  UserNameChanges names;
  for (const auto& write : writes) {
    targets.push_back(write.first);
    names.Replaced(write.first, write.second);
  }
  RunWrite(targets, [&](RowTransaction& tx) {
    // Overlapping targets build on each other: for keys "a" and "a/b", the new "a" is written
    // first, then its "b" is replaced.
    for (const auto& [target, rows] : writes)
      ReplaceIn(tx, target, rows);
    names.Apply(tx);
  });
}

void Store::Remove(const TreePath& path) {
  UserNameChanges names;
  names.Replaced(path, {});
  RunWrite({path}, [&](RowTransaction& tx) {
    tx.DeleteSubtree(path.Text());
    names.Apply(tx);
  });
}

std::optional<std::string> Store::FindSession(const std::string& tokenHash, std::int64_t now) {
  if (RevocationsCaughtUp()) {
    if (std::optional<std::string> uid = sessions.Find(tokenHash, now))
      return uid;
  }
  // Taken before the load, so that a revocation arriving while the row is being read is newer than
  // the stamp handed to Remember.
  const std::uint64_t stamp = sessions.Stamp();
  std::optional<SessionRecord> record = LoadSession(tokenHash, now);
  if (!record)
    return std::nullopt;
  // Asked again because the load took time. If revocations are no longer caught up, the loaded uid
  // is still returned but not cached.
  if (RevocationsCaughtUp())
    sessions.Remember(tokenHash, record->uid, record->expiresAt, stamp);
  return std::move(record->uid);
}

std::optional<std::string> Store::FindCachedSession(const std::string& tokenHash,
                                                    std::int64_t now) {
  if (!RevocationsCaughtUpNow())
    return std::nullopt;
  return sessions.Find(tokenHash, now);
}

void Store::DeleteSession(const std::string& tokenHash) {
  // The database row goes first. Were the cache cleared first, a FindSession running in between
  // could load the row and cache it again.
  RemoveSession(tokenHash);
  sessions.Forget(tokenHash);
}

void Store::SeedIfNew(const std::vector<std::pair<TreePath, nlohmann::json>>& entries) {
  std::vector<std::pair<TreePath, std::vector<TreeRow>>> writes;
  std::vector<TreePath> targets;
  writes.reserve(entries.size());
  targets.reserve(entries.size());
  for (const auto& [path, value] : entries) {
    writes.emplace_back(path, TreeRows::Flatten(path, value));
    targets.push_back(path);
  }
  RunWrite(targets, [&](RowTransaction& tx) {
    // Tested in the same transaction that sets the mark, so a failed seeding leaves no mark and
    // can be tried again.
    if (tx.GetMeta("seeded"))
      return;
    UserNameChanges names;
    for (const auto& [path, rows] : writes) {
      // A path that already holds data is kept, including rows an earlier entry has just written.
      // Only entries really written are reported to `names`.
      if (tx.SelectSubtree(path.Text()).empty()) {
        ReplaceIn(tx, path, rows);
        names.Replaced(path, rows);
      }
    }
    names.Apply(tx);
    tx.SetMeta("seeded", "1");
  });
}

std::optional<std::string> Store::UserNameHolder(const std::string& name) {
  if (name.find('\0') != std::string::npos)
    return std::nullopt;  // never indexed, and no text a database is asked about
  const std::string folded = TextRules::FoldCase(name);
  std::vector<UserNameEntry> held;
  RunRead([&](RowTransaction& tx) { held = tx.UserNameHolders({folded}); });
  if (held.empty())
    return std::nullopt;
  return std::move(held.front().uid);
}

void Store::IndexUserNamesIfNew() {
  // Asked first on its own so that a server starting on an indexed database holds up no
  // other server's writes.
  bool indexed = false;
  RunRead([&](RowTransaction& tx) {
    indexed = tx.GetMeta(UserNameChanges::indexedMetaKey).has_value();
  });
  if (indexed)
    return;
  UserNameChanges::IndexReport report;
  // The root, exclusively: no write of a name runs while the index is built, in this
  // process or another sharing the database.
  RunWrite({TreePath()}, [&](RowTransaction& tx) { report = UserNameChanges::BuildIndex(tx); });
  // `built` decides here, since the answer read earlier may be out of date by the time the write
  // runs. An index built from no names is not logged.
  if (!report.built || report.names + report.losers.size() + report.unindexed == 0)
    return;
  Logger::Log("info", "user_names_indexed",
              {{"names", report.names}, {"unindexed", report.unindexed}});
  if (report.losers.empty())
    return;
  // Once, when the index is built: those accounts keep their stored name, which chat is to
  // refuse, until they choose another.
  constexpr std::size_t listed = 20;
  nlohmann::json uids = nlohmann::json::array();
  // Caps the list, not the count: 25 losers log accounts 25 with the first 20 uids.
  for (std::size_t i = 0; i < report.losers.size() && i < listed; ++i)
    uids.push_back(report.losers[i]);
  Logger::Log("warn", "user_name_duplicates",
              {{"accounts", report.losers.size()}, {"uids", std::move(uids)}});
}

}  // namespace quarzel::server
