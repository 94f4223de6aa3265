#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/services/cloud/cloud_status.h"

namespace quarzel {

struct FileRead {
  CloudOutcome outcome;
  std::string bytes;
};

// Objects by path below the store's root (the bucket).
class FileStoreService {
 public:
  using PutDone = std::function<void(CloudOutcome)>;
  using GetDone = std::function<void(FileRead)>;
  virtual ~FileStoreService() = default;
  virtual void Put(const std::string& path, std::string bytes, const std::string& contentType,
                   PutDone done) = 0;
  // Faulted when the object is missing or larger than maxBytes.
  virtual void Get(const std::string& path, std::size_t maxBytes, GetDone done) = 0;
};

}  // namespace quarzel
