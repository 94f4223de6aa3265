#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/services/cloud/database_service.h"
#include "platform/services/fake/fake_cloud_control.h"

namespace quarzel {

// A JSON tree in memory. Like the hosted database, null and empty objects are not kept.
// The tree changes when a write completes, so held writes land in release order.
class FakeDatabase : public DatabaseService {
 public:
  explicit FakeDatabase(FakeCloudControl& control) : control(control) {}

  void Get(const std::string& path, ReadDone done) override;
  void SetRawJson(const std::string& path, std::string json, WriteDone done) override;
  void Set(const std::string& path, const nlohmann::json& value, WriteDone done) override;
  void Update(const std::string& path, const nlohmann::json& children, WriteDone done) override;

  // Direct access for arranging and checking; no request is recorded.
  nlohmann::json& Root() { return root; }
  std::optional<nlohmann::json> At(const std::string& path) const;
  void Put(const std::string& path, const nlohmann::json& value);

 private:
  FakeCloudControl& control;
  nlohmann::json root = nlohmann::json::object();
};

}  // namespace quarzel
