#pragma once

#include <stdexcept>
#include <string>

namespace quarzel::server {

// The storage back end failed (I/O, connection, constraint). Nothing was committed.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quarzel::server
