#pragma once

#include <memory>
#include <string>

#include "server/storage/connection_pool.h"
#include "server/storage/store.h"

namespace quarzel::server {

// The store on PostgreSQL, reached by a postgresql:// URL through libpq. Every query is
// parameterised; tree writes take one advisory lock so overlapping subtree replaces apply
// one after the other, as they do on SQLite.
class PostgresStore : public Store {
 public:
  PostgresStore(const std::string& url, int connections);
  ~PostgresStore() override;

  std::string BackendName() const override { return "postgresql"; }
  bool CreateAccount(const AccountRecord& account) override;
  std::optional<AccountRecord> FindAccountByEmail(const std::string& emailKey) override;
  void CreateSession(const std::string& tokenHash, const std::string& uid,
                     std::int64_t expiresAt) override;
  std::optional<std::string> FindSession(const std::string& tokenHash, std::int64_t now) override;
  void DeleteSession(const std::string& tokenHash) override;
  void DeleteExpiredSessions(std::int64_t now) override;
  void PutFile(const std::string& path, const StoredFile& file) override;
  std::optional<StoredFile> GetFile(const std::string& path) override;
  void Ping() override;
  void Close() override;

  struct Connection;

 protected:
  void RunRead(const std::function<void(RowTransaction&)>& work) override;
  void RunWrite(const std::function<void(RowTransaction&)>& work) override;

 private:
  ConnectionPool<Connection>::Lease Take();

  ConnectionPool<Connection> pool;
};

}  // namespace quarzel::server
