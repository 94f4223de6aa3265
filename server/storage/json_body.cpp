#include "server/storage/json_body.h"

#include "server/core/api_error.h"

namespace quarzel::server {

std::size_t JsonBody::NestingDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

nlohmann::json JsonBody::Parse(std::string_view text, std::size_t maxDepth) {
  if (NestingDepth(text) > maxDepth) {
    throw ApiError(400, "TooDeep",
                   "JSON nested deeper than " + std::to_string(maxDepth) + " levels");
  }
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded())
    throw ApiError(400, "InvalidJson", "the body is not valid JSON");
  return value;
}

}  // namespace quarzel::server
