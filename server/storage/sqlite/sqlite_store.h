#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/storage/connection_pool.h"
#include "server/storage/store.h"

struct sqlite3;

namespace quarzel::server {

// The default store: one SQLite file in WAL mode, synchronous=FULL so an acknowledged
// write survives a crash of the process or the machine.
class SqliteStore : public Store {
 public:
  // Opens (creating if needed) `directory`/quarzel.sqlite3 with `connections` connections.
  SqliteStore(const std::string& directory, const StoreOptions& options);
  ~SqliteStore() override;

  std::string BackendName() const override { return "sqlite"; }
  bool QuickReads() const override { return quickReads; }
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
  void RunRead(const std::function<void(RowTransaction&)>& work) override;
  void RunWrite(const std::vector<TreePath>& paths,
                const std::function<void(RowTransaction&)>& work) override;
  void RunScan(const std::string& pathText, std::size_t batchRows, const RowSink& sink) override;
  bool RunQuickRead(const std::function<void(RowTransaction&)>& work) override;

 private:
  std::mutex writer;  // taken before a connection, by every write
  ConnectionPool<Connection> pool;
  ConnectionPool<Connection> scanPool;
  ConnectionPool<Connection> quickPool;
  bool quickReads = false;
};

}  // namespace quarzel::server
