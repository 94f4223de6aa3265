#pragma once

#include <stdexcept>
#include <string>

namespace quarzel::server {

// A room-service request that is refused: the client gets an `error` with this code and
// message, and nothing has changed. Thrown before any state is touched.
class RoomRefusal : public std::runtime_error {
 public:
  RoomRefusal(std::string code, const std::string& message)
      : std::runtime_error(message), code(std::move(code)) {}

  const std::string& Code() const { return code; }

 private:
  std::string code;
};

}  // namespace quarzel::server
