#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quarzel::server {

// The wire form of a JSON value. Text that came from a client may hold bytes that are not
// UTF-8 (a query string, a header, a path); they are written as U+FFFD instead of making
// the dump throw, so building an answer can never fail on what a client sent.
std::string DumpJson(const nlohmann::json& value);

// One JSON text as RFC 8259 has it: a value with nothing but whitespace around it, or a
// discarded value. nlohmann's parser takes a NUL byte for the end of its input, so
// "{}\0junk" would pass; a NUL is valid nowhere in JSON text, so one is refused.
nlohmann::json ParseJsonText(std::string_view text);

// At most `maxBytes` bytes of `text`, never ending inside a multi-byte UTF-8 character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace quarzel::server
