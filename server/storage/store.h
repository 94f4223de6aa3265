#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/quick_reader.h"
#include "server/storage/session_cache.h"
#include "server/storage/tree_path.h"
#include "server/storage/tree_rows.h"

namespace boost::asio {
class io_context;
}

namespace quarzel::server {

struct AccountRecord {
  std::string uid;
  std::string email;     // as the player typed it
  std::string emailKey;  // lower-cased: the identity
  std::string passwordHash;
  std::int64_t createdAt = 0;
};

struct SessionRecord {
  std::string uid;
  std::int64_t expiresAt = 0;
};

struct StoreOptions {
  int connections = 1;
  // Connections of their own for whole-subtree reads (Scan), so that a few large reads
  // never hold every connection.
  int scanConnections = 2;
  // Connections of their own for the quick reads the I/O threads answer themselves; 0: none.
  // SQLite: this many in all (one per I/O thread, so that such a read never waits for a
  // connection). PostgreSQL: this many for each I/O loop, each with several reads in flight.
  int quickConnections = 0;
  std::size_t sessionCacheEntries = 100000;
};

struct StoredFile {
  std::string contentType;
  std::string bytes;
};

// One entry of the display-name index: a name as TextRules::FoldCase folds it, and the one
// account holding it.
struct UserNameEntry {
  std::string folded;
  std::string uid;
};

// Row-level operations inside one transaction; each store back end provides them.
class RowTransaction {
 public:
  virtual ~RowTransaction() = default;
  static constexpr std::size_t allRows = static_cast<std::size_t>(INT64_MAX);
  // The rows at `path` and below it, ordered by path, at most `limit` of them; "" is the
  // whole tree.
  virtual std::vector<TreeRow> SelectSubtree(const std::string& path,
                                             std::size_t limit = allRows) = 0;
  virtual void DeleteSubtree(const std::string& path) = 0;
  virtual void DeleteExact(const std::string& path) = 0;
  virtual void Upsert(const TreeRow& row) = 0;
  virtual std::optional<std::string> GetMeta(const std::string& key) = 0;
  virtual void SetMeta(const std::string& key, const std::string& value) = 0;

  // The display-name index (UserNameChanges), written in the tree write's own transaction so
  // that the two never disagree. The entries of these folded names, in no order.
  virtual std::vector<UserNameEntry> UserNameHolders(const std::vector<std::string>& folded) = 0;
  virtual void ClearUserNames() = 0;
  virtual void ReleaseUserNames(const std::vector<std::string>& uids) = 0;
  // Where writes run side by side (PostgreSQL), writes that claim one of these names wait
  // for each other from here until their transactions end; a no-op where writes take turns.
  virtual void LockUserNames(const std::vector<std::string>& folded) { (void)folded; }
  virtual void InsertUserNames(const std::vector<UserNameEntry>& entries) = 0;
  // The stored leaves of users/<uid>/username, perhaps with other rows below users (the
  // caller picks the names out).
  virtual std::vector<TreeRow> SelectUserNameRows() = 0;
};

// Everything quarzel-server keeps: the JSON tree, accounts, sessions and stored files.
// Every operation is one transaction; a failure throws StoreError and commits nothing.
class Store {
 public:
  virtual ~Store() = default;

  virtual std::string BackendName() const = 0;

  // The value at `path`, or nullopt when nothing is stored there.
  std::optional<nlohmann::json> Read(const TreePath& path);
  // The rows of the subtree at `path` when there are at most `maxRows`, else nullopt.
  std::optional<std::vector<TreeRow>> ReadRowsUpTo(const TreePath& path, std::size_t maxRows);
  // As ReadRowsUpTo, but only if it can be answered at once: on a free quick connection,
  // from a database that answers within a short bound. False when it cannot (no quick
  // connection free, the database slow, busy or failing): then ask ReadRowsUpTo, which
  // waits as long as it takes and reports the failure.
  bool QuickReadRowsUpTo(const TreePath& path, std::size_t maxRows,
                         std::optional<std::vector<TreeRow>>& rows);
  // False when QuickReadRowsUpTo never serves anything (so callers need not try).
  virtual bool QuickReads() const { return false; }
  // A reader of the tree for the I/O loop `loop`, or nullptr when this store answers no
  // reads there. By default the reads of QuickReadRowsUpTo, answered before Read returns.
  virtual std::unique_ptr<QuickReader> MakeQuickReader(boost::asio::io_context& loop);
  // Reads the subtree at `path` in one snapshot on the scan connections and hands its rows
  // to `sink` in path order, at most `batchRows` at a time; `sink` returns false to stop.
  using RowSink = std::function<bool(const std::vector<TreeRow>&)>;
  void Scan(const TreePath& path, std::size_t batchRows, const RowSink& sink);
  // Replaces the subtree at `path` (null or an empty container deletes it).
  void Replace(const TreePath& path, const nlohmann::json& value);
  // Replaces each named child of `path`; keys may be relative paths ("a/b").
  void Update(const TreePath& path, const nlohmann::json& children);
  void Remove(const TreePath& path);
  // Writes each entry once in the life of the database.
  void SeedIfNew(const std::vector<std::pair<TreePath, nlohmann::json>>& entries);
  // The uid of the account holding the display name `name` (compared as TextRules::FoldCase
  // folds it, so a folded name may be given too), or nullopt when no account holds it. Every
  // tree write keeps the index this reads in its own transaction, refusing (409
  // UserNameTaken) a name another account holds; where an old database had one name on
  // several accounts, the lowest uid holds it.
  std::optional<std::string> UserNameHolder(const std::string& name);

  // False when an account with the same emailKey exists.
  virtual bool CreateAccount(const AccountRecord& account) = 0;
  virtual std::optional<AccountRecord> FindAccountByEmail(const std::string& emailKey) = 0;
  virtual void CreateSession(const std::string& tokenHash, const std::string& uid,
                             std::int64_t expiresAt) = 0;
  // The uid of an unexpired session; answered from the session cache when the store knows
  // of every revocation up to now, else from the database.
  std::optional<std::string> FindSession(const std::string& tokenHash, std::int64_t now);
  // As FindSession, but from the session cache alone: nullopt also when the cache does not
  // know the session or cannot vouch that it heard of every revocation so far.
  std::optional<std::string> FindCachedSession(const std::string& tokenHash, std::int64_t now);
  // Revokes a session: no later FindSession, in this process or another sharing the
  // database, answers it.
  void DeleteSession(const std::string& tokenHash);
  virtual void DeleteExpiredSessions(std::int64_t now) = 0;

  virtual void PutFile(const std::string& path, const StoredFile& file) = 0;
  virtual std::optional<StoredFile> GetFile(const std::string& path) = 0;

  // Throws StoreError when the database cannot be reached.
  virtual void Ping() = 0;
  // Closes every connection; no other call may follow.
  virtual void Close() = 0;

 protected:
  explicit Store(const StoreOptions& options) : sessions(options.sessionCacheEntries) {}

  virtual void RunScan(const std::string& pathText, std::size_t batchRows, const RowSink& sink) = 0;

  virtual std::optional<SessionRecord> LoadSession(const std::string& tokenHash,
                                                   std::int64_t now) = 0;
  virtual void RemoveSession(const std::string& tokenHash) = 0;
  // True when every session revoked so far other than through this object has reached
  // `sessions` (a store that other processes share passes their revocations on). While
  // false, sessions are looked up in the database.
  virtual bool RevocationsCaughtUp() { return true; }
  // As RevocationsCaughtUp, but false instead of waiting when that cannot be told at once.
  virtual bool RevocationsCaughtUpNow() { return RevocationsCaughtUp(); }

  SessionCache sessions;

  // Builds the display-name index from the stored names when the database has none; each
  // back end calls it once its connections are open. Logs a warning when several accounts
  // held one name.
  void IndexUserNamesIfNew();

  virtual void RunRead(const std::function<void(RowTransaction&)>& work) = 0;
  // As RowTransaction::SelectSubtree, on a quick connection if that needs no waiting; false
  // (with `rows` not to be used) when it could not. Never throws StoreError. One statement,
  // so a back end may run it without a transaction of its own: it is one snapshot anyway.
  virtual bool RunQuickSelect(const std::string& pathText, std::size_t limit,
                              std::vector<TreeRow>& rows) {
    (void)pathText;
    (void)limit;
    (void)rows;
    return false;
  }
  // `paths` are the subtrees the work replaces (and whose ancestors' leaves it may delete);
  // a back end that runs writes side by side orders those that overlap.
  virtual void RunWrite(const std::vector<TreePath>& paths,
                        const std::function<void(RowTransaction&)>& work) = 0;
};

}  // namespace quarzel::server
