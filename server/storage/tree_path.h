#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarzel::server {

// A validated location in the JSON tree. Segments never contain '/', control characters,
// the characters . $ # [ ] or invalid UTF-8; the root has no segments.
class TreePath {
 public:
  static constexpr std::size_t maxKeyBytes = 768;
  static constexpr std::size_t maxDepth = 32;

  TreePath() = default;

  // Parses "a/b/c" (already percent-decoded). An empty text is the root. On failure returns
  // nullopt and sets `error` to a message fit for the client.
  static std::optional<TreePath> Parse(std::string_view text, std::string& error);
  // Checks one key as it appears in a request body.
  static bool IsValidKey(std::string_view key, std::string& error);

  TreePath Child(const std::string& key) const;
  TreePath Append(const TreePath& relative) const;
  bool IsRoot() const { return segments.empty(); }
  std::size_t Depth() const { return segments.size(); }
  const std::vector<std::string>& Segments() const { return segments; }
  // Storage form: segments joined by '/'; the root is "".
  std::string Text() const;
  // Every proper ancestor except the root, nearest last.
  std::vector<std::string> AncestorTexts() const;
  bool StartsWith(const TreePath& prefix) const;

 private:
  std::vector<std::string> segments;
};

}  // namespace quarzel::server
