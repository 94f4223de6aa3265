#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/connection_pool.h"
#include "server/storage/store.h"

struct sqlite3;

namespace quarzel::server {

// The default store: one SQLite file in WAL mode, synchronous=FULL so an acknowledged
// write survives a crash of the process or the machine. Tree writes that arrive while
// another is committing are committed together: one of their callers runs them all in one
// transaction, each in a savepoint of its own (so a write that fails is undone alone and
// the others stay), and each caller returns only once the commit holding its write is on
// disk.
class SqliteStore : public Store {
 public:
  struct WriteGroupCounts {
    std::uint64_t groups = 0;  // transactions started for tree writes
    std::uint64_t writes = 0;  // tree writes they held, failed ones included
    std::size_t waiting = 0;   // tree writes queued for the next group now
  };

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
  WriteGroupCounts WriteGroups() const;

  struct Connection;

 protected:
  std::optional<SessionRecord> LoadSession(const std::string& tokenHash, std::int64_t now) override;
  void RemoveSession(const std::string& tokenHash) override;
  void RunRead(const std::function<void(RowTransaction&)>& work) override;
  void RunWrite(const std::vector<TreePath>& paths,
                const std::function<void(RowTransaction&)>& work) override;
  void RunScan(const std::string& pathText, std::size_t batchRows, const RowSink& sink) override;
  bool RunQuickSelect(const std::string& pathText, std::size_t limit,
                      std::vector<TreeRow>& rows) override;

 private:
  struct PendingWrite {
    const std::function<void(RowTransaction&)>* work = nullptr;
    std::exception_ptr error;
    bool done = false;
  };
  // Runs `group` in one transaction (more than one only if a write's failure ended it) and
  // sets each write's error; throws nothing.
  void CommitGroup(const std::vector<PendingWrite*>& group);

  mutable std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::vector<PendingWrite*> queue;  // writes waiting for the next group
  bool committing = false;           // a caller is running a group
  WriteGroupCounts counts;

  std::mutex writer;  // taken before a connection, by every write
  ConnectionPool<Connection> pool;
  ConnectionPool<Connection> scanPool;
  ConnectionPool<Connection> quickPool;
  bool quickReads = false;
};

}  // namespace quarzel::server
