#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarzel::server {

// What player-written text (chat messages, display names) may hold, and how names compare.
class TextRules {
 public:
  // C0 and C1 controls (U+0000–U+001F, U+007F–U+009F), new lines included, and the
  // bidirectional embeddings, overrides and isolates (U+202A–U+202E, U+2066–U+2069): each
  // can make one line of text look like two, or like another sender's.
  static bool Disallowed(char32_t c);
  // The first disallowed character of UTF-8 `text`, or nullopt. Bytes that are not UTF-8
  // are not characters and are left to the caller's UTF-8 check.
  static std::optional<char32_t> FindDisallowed(std::string_view text);
  // The form two names are compared in, without regard to letter case: each character by
  // its Unicode simple lower-case mapping ("ALBA", "Alba" and "alba" fold alike, as do
  // "ÉMILE" and "émile"). Bytes that are not UTF-8 are kept as they are.
  static std::string FoldCase(std::string_view text);
  // Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
  // U+10FFFF).
  static bool IsUtf8(std::string_view text);
  // "U+202E", for messages.
  static std::string CodePointName(char32_t c);
};

}  // namespace quarzel::server
