#include "server/storage/store_factory.h"

#include "server/storage/postgres/postgres_store.h"
#include "server/storage/sqlite/sqlite_store.h"
#include "server/storage/store_error.h"

namespace quarzel::server {

std::vector<std::pair<TreePath, nlohmann::json>> StoreFactory::SeedEntries(
    const ServerConfig& config) {
  std::string error;
  return {
      {*TreePath::Parse("gameSettings", error),
       {{"playMasterTimer", config.seedPlayMasterTimer},
        {"colorPalette",
         {{"primary", "#1E6B52"}, {"secondary", "#F2C14E"}, {"background", "#0F2A22"}}}}},
      {*TreePath::Parse("MaxMastermodeLimit", error), config.seedMaxMastermodeLimit},
  };
}

std::unique_ptr<Store> StoreFactory::Open(const ServerConfig& config) {
  std::unique_ptr<Store> store;
  StoreOptions options;
  options.connections = std::max(config.storeThreads, 1) + 1;
  // SQLite: one for each I/O thread. PostgreSQL: two for each I/O loop, with many reads in
  // flight on each; two let a loop's reads run side by side in the database rather than
  // queue in one process (one, two and four measured alike on 8 clients).
  options.quickConnections = config.databaseUrl.empty() ? std::max(config.threads, 1) : 2;
  options.scanConnections = std::max(config.scanThreads, 1);
  options.sessionCacheEntries = config.sessionCacheEntries;
  if (!config.databaseUrl.empty()) {
    if (config.databaseUrl.rfind("postgresql://", 0) != 0 &&
        config.databaseUrl.rfind("postgres://", 0) != 0) {
      throw StoreError("--database takes a postgresql:// URL");
    }
    store = std::make_unique<PostgresStore>(config.databaseUrl, options);
  } else {
    store = std::make_unique<SqliteStore>(config.dataDir, options);
  }
  store->SeedIfNew(SeedEntries(config));
  return store;
}

}  // namespace quarzel::server
