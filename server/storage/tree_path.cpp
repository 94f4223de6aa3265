/*
 * Turns slash-separated text into a list of checked segments and back, and derives child, joined
 * and ancestor locations from it. Parse sends each segment through IsValidKey, which refuses '/',
 * so the text of a parsed path splits back into the same segments. Child and Append copy the
 * segments without repeating the key or depth checks, so their result is only as valid as what is
 * passed in.
 */
#include "server/storage/tree_path.h"

#include <cstdint>

#include "server/core/text_rules.h"

namespace quarzel::server {

bool TreePath::IsValidKey(std::string_view key, std::string& error) {
  if (key.empty()) {
    error = "empty path segment";
    return false;
  }
  if (key == "." || key == "..") {
    error = "path segment \"" + std::string(key) + "\" is not allowed";
    return false;
  }
  // The limit counts bytes, not characters: a key made of two-byte letters such as "é" reaches it
  // at 384 letters.
  if (key.size() > maxKeyBytes) {
    error = "key longer than " + std::to_string(maxKeyBytes) + " bytes";
    return false;
  }
  for (char ch : key) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as a control
    // character without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      error = "control character in key";
      return false;
    }
    if (ch == '/' || ch == '.' || ch == '$' || ch == '#' || ch == '[' || ch == ']') {
      error = std::string("character '") + ch + "' is not allowed in a key";
      return false;
    }
  }
  if (!TextRules::IsUtf8(key)) {
    error = "key is not valid UTF-8";
    return false;
  }
  return true;
}

std::optional<TreePath> TreePath::Parse(std::string_view text, std::string& error) {
  TreePath path;
  if (text.empty())
    return path;
  std::size_t start = 0;
  while (true) {
    // "a/" leaves an empty segment after its slash and "a//b" one in the middle, so IsValidKey
    // refuses both, as it does a leading slash.
    const std::size_t slash = text.find('/', start);
    const std::string_view segment = text.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!IsValidKey(segment, error))
      return std::nullopt;
    path.segments.emplace_back(segment);
    // Tested after the push, so 32 segments pass and the 33rd fails.
    if (path.segments.size() > maxDepth) {
      error = "path deeper than " + std::to_string(maxDepth) + " levels";
      return std::nullopt;
    }
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  return path;
}

TreePath TreePath::Child(const std::string& key) const {
  TreePath out = *this;
  out.segments.push_back(key);
  return out;
}

TreePath TreePath::Append(const TreePath& relative) const {
  TreePath out = *this;
  out.segments.insert(out.segments.end(), relative.segments.begin(), relative.segments.end());
  return out;
}

std::string TreePath::Text() const {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0)
      out += '/';
    out += segments[i];
  }
  return out;
}

std::vector<std::string> TreePath::AncestorTexts() const {
  std::vector<std::string> out;
  std::string current;
  // Writing i + 1 < size() keeps the root from wrapping below zero; "a/b/c" gives "a" and "a/b", a
  // single segment nothing.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    if (i > 0)
      current += '/';
    current += segments[i];
    out.push_back(current);
  }
  return out;
}

bool TreePath::StartsWith(const TreePath& prefix) const {
  if (prefix.segments.size() > segments.size())
    return false;
  // Whole segments are compared, so "users/ab" does not start with "users/a", though its text
  // does. A path starts with itself and with the root.
  for (std::size_t i = 0; i < prefix.segments.size(); ++i) {
    if (segments[i] != prefix.segments[i])
      return false;
  }
  return true;
}

}  // namespace quarzel::server
