#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace quarzel::server {

// Parses a request body as JSON after checking its nesting depth on the raw text, so a
// hostile body cannot exhaust the stack, and its integers, so that every number is kept
// exactly or refused. Throws ApiError (400) with a clear message.
class JsonBody {
 public:
  static nlohmann::json Parse(std::string_view text, std::size_t maxDepth);
  // Depth of the deepest bracket in the text, ignoring brackets inside strings.
  static std::size_t NestingDepth(std::string_view text);
  // True when an integer in the text (outside strings) lies outside what 64 bits hold
  // exactly: -2^63 to 2^64 - 1. Such a number would otherwise be kept as a nearby double.
  static bool HasIntegerOutOfRange(std::string_view text);
};

}  // namespace quarzel::server
