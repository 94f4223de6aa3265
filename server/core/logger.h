#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quarzel::server {

// Structured logs: one JSON object per line on stderr. Callers pass only fields that are
// safe to keep; request bodies, headers, tokens and passwords are never handed to it.
class Logger {
 public:
  static void Log(const std::string& level, const std::string& event, nlohmann::json fields = {});
  static void SetEnabled(bool enabled);
};

}  // namespace quarzel::server
