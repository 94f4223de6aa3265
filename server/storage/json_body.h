#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace quarzel::server {

// Parses a request body as JSON after checking its nesting depth on the raw text, so a
// hostile body cannot exhaust the stack. Throws ApiError (400) with a clear message.
class JsonBody {
 public:
  static nlohmann::json Parse(std::string_view text, std::size_t maxDepth);
  // Depth of the deepest bracket in the text, ignoring brackets inside strings.
  static std::size_t NestingDepth(std::string_view text);
};

}  // namespace quarzel::server
