#pragma once

#include <memory>
#include <string>

#include "server/storage/connection_pool.h"
#include "server/storage/postgres/session_feed.h"
#include "server/storage/store.h"

namespace quarzel::server {

// The store on PostgreSQL, reached by a postgresql:// URL through libpq. Every query is
// parameterised and prepared once per connection; tree writes take advisory locks by path
// (TreeWriteLocks) so that overlapping subtree replaces apply one after the other, as they
// do on SQLite, while writes of unrelated paths commit side by side. Several
// server processes may share the database: a session revoked by one is refused by all
// (SessionFeed). Reads of callers the session cache knows are answered on the I/O loops
// (PostgresQuickReader), the others on the pooled connections.
class PostgresStore : public Store {
 public:
  PostgresStore(const std::string& url, const StoreOptions& options);
  ~PostgresStore() override;

  std::string BackendName() const override { return "postgresql"; }
  // A PostgresQuickReader with quickConnections connections of its own, or nullptr when
  // quickConnections is 0.
  std::unique_ptr<QuickReader> MakeQuickReader(boost::asio::io_context& loop) override;
  bool CreateAccount(const AccountRecord& account) override;
  std::optional<AccountRecord> FindAccountByEmail(const std::string& emailKey) override;
  void CreateSession(const std::string& tokenHash, const std::string& uid,
                     std::int64_t expiresAt) override;
  void DeleteExpiredSessions(std::int64_t now) override;
  void PutFile(const std::string& path, const StoredFile& file) override;
  std::optional<StoredFile> GetFile(const std::string& path) override;
  void Ping() override;
  void Close() override;

  struct Connection;

 protected:
  std::optional<SessionRecord> LoadSession(const std::string& tokenHash, std::int64_t now) override;
  void RemoveSession(const std::string& tokenHash) override;
  bool RevocationsCaughtUp() override;
  bool RevocationsCaughtUpNow() override;
  void RunRead(const std::function<void(RowTransaction&)>& work) override;
  void RunWrite(const std::vector<TreePath>& paths,
                const std::function<void(RowTransaction&)>& work) override;
  void RunScan(const std::string& pathText, std::size_t batchRows, const RowSink& sink) override;

 private:
  // A connection of `from`, opened again first if the database dropped it.
  ConnectionPool<Connection>::Lease Take(ConnectionPool<Connection>& from);

  const std::string url;
  const int quickConnections;
  ConnectionPool<Connection> pool;
  ConnectionPool<Connection> scanPool;
  std::unique_ptr<SessionFeed> feed;
};

}  // namespace quarzel::server
