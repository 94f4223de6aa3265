#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "server/core/server_config.h"
#include "server/storage/store.h"

namespace quarzel::server {

class StoreFactory {
 public:
  // PostgreSQL when a database URL is set, else SQLite in the data folder. The new store is
  // seeded with the administrator entries the first time. Throws StoreError.
  static std::unique_ptr<Store> Open(const ServerConfig& config);
  static std::vector<std::pair<TreePath, nlohmann::json>> SeedEntries(const ServerConfig& config);
};

}  // namespace quarzel::server
