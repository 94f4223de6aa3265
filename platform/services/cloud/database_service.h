#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/services/cloud/cloud_status.h"

namespace quarzel {

struct DatabaseRead {
  CloudOutcome outcome;
  // None when nothing is stored at the path.
  std::optional<nlohmann::json> value;
};

// The JSON-tree database. Paths are keys joined by '/', relative to the root.
class DatabaseService {
 public:
  using ReadDone = std::function<void(DatabaseRead)>;
  using WriteDone = std::function<void(CloudOutcome)>;
  virtual ~DatabaseService() = default;
  // One read of the value, no listening for changes.
  virtual void Get(const std::string& path, ReadDone done) = 0;
  // Replaces the subtree at `path` with the JSON text, sent as it stands (key order kept).
  virtual void SetRawJson(const std::string& path, std::string json, WriteDone done) = 0;
  virtual void Set(const std::string& path, const nlohmann::json& value, WriteDone done) = 0;
  // Replaces only the named children (keys may be relative paths).
  virtual void Update(const std::string& path, const nlohmann::json& children, WriteDone done) = 0;
};

}  // namespace quarzel
