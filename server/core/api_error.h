#pragma once

#include <stdexcept>
#include <string>

namespace quarzel::server {

// A refusal the client is told about: HTTP status, a stable code and a readable message.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, const std::string& message)
      : std::runtime_error(message), status(status), code(std::move(code)) {}

  int Status() const { return status; }
  const std::string& Code() const { return code; }

 private:
  int status;
  std::string code;
};

}  // namespace quarzel::server
