/*
 * Turns text into a JSON value in stages: two linear scans of the raw characters, then the real
 * parse. Both scans track strings with the same pair of flags, so an escaped quote does not end a
 * string. Neither scan checks grammar, so text that passes both can still be refused by the
 * parser.
 */
#include "server/storage/json_body.h"

#include "server/core/api_error.h"
#include "server/core/json_text.h"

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
      // A stray closer at depth 0 is skipped, because the unsigned count would wrap to a huge
      // depth.
      --depth;
    }
  }
  return deepest;
}

namespace {

// Digit strings without leading zeros compare by length, then as text.
bool DigitsAbove(std::string_view digits, std::string_view limit) {
  return digits.size() != limit.size() ? digits.size() > limit.size() : digits > limit;
}

}  // namespace

bool JsonBody::HasIntegerOutOfRange(std::string_view text) {
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9'))
      continue;
    // Takes the longest run of number characters without checking its form: "1e400" is one token,
    // and its 'e' exempts it from the integer check.
    std::size_t end = i;
    bool integer = true;
    while (end < text.size() &&
           (text[end] == '-' || text[end] == '+' || text[end] == '.' || text[end] == 'e' ||
            text[end] == 'E' || (text[end] >= '0' && text[end] <= '9'))) {
      if (text[end] == '.' || text[end] == 'e' || text[end] == 'E')
        integer = false;
      ++end;
    }
    const std::string_view token = text.substr(i, end - i);
    // The loop's ++i then lands on the first character after the token.
    i = end - 1;
    if (!integer)
      continue;
    const bool negative = token.front() == '-';
    std::string_view digits = negative ? token.substr(1) : token;
    while (digits.size() > 1 && digits.front() == '0')
      digits.remove_prefix(1);  // not valid JSON anyway; the parser says so
    // "-9223372036854775808" equals its limit and passes, while "-9223372036854775809" has as many
    // digits but sorts above it. A lone '-' leaves no digits and passes too.
    if (DigitsAbove(digits, negative ? "9223372036854775808" : "18446744073709551615"))
      return true;
  }
  return false;
}

nlohmann::json JsonBody::Parse(std::string_view text, std::size_t maxDepth) {
  // A depth equal to the limit is accepted: with maxDepth 2, "[[1]]" goes on and "[[[1]]]" throws.
  if (NestingDepth(text) > maxDepth) {
    throw ApiError(400, "TooDeep",
                   "JSON nested deeper than " + std::to_string(maxDepth) + " levels");
  }
  if (HasIntegerOutOfRange(text)) {
    throw ApiError(400, "NumberOutOfRange",
                   "an integer is outside the 64-bit range (-2^63 to 2^64-1); send it as a "
                   "string");
  }
  nlohmann::json value = ParseJsonText(text);
  if (value.is_discarded())
    throw ApiError(400, "InvalidJson", "the body is not valid JSON");
  return value;
}

}  // namespace quarzel::server
