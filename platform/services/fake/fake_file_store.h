/*
 * Declares an in-memory file store whose requests pass through a shared control for logging,
 * failures and holding.
 */
#pragma once

#include <map>
#include <string>

#include "platform/services/cloud/file_store_service.h"
#include "platform/services/fake/fake_cloud_control.h"

namespace quarzel {

class FakeFileStore : public FileStoreService {
 public:
  explicit FakeFileStore(FakeCloudControl& control) : control(control) {}

  void Put(const std::string& path, std::string bytes, const std::string& contentType,
           PutDone done) override;
  void Get(const std::string& path, std::size_t maxBytes, GetDone done) override;

  struct Object {
    std::string bytes;
    std::string contentType;
  };
  // Public, so it can be filled or inspected directly; doing so records no request and skips
  // injected failures.
  std::map<std::string, Object> objects;

 private:
  FakeCloudControl& control;
};

}  // namespace quarzel
