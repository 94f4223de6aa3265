#pragma once

#include <string>
#include <string_view>

namespace quarzel {

// Malformed bytes decode as U+FFFD so hostile text never breaks a field.
std::u32string DecodeUtf8(std::string_view utf8);
void AppendUtf8(std::string& out, char32_t c);
std::size_t Utf8Length(std::string_view utf8);
// Removes the last code point.
void PopUtf8(std::string& utf8);

}  // namespace quarzel
