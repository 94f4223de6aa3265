#pragma once

namespace quarzel::server::tree_statements {

// The statements of a tree read, shared by the pooled connections and the quick readers so
// that both read alike.
inline constexpr const char* beginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
// $1 the limit.
inline constexpr const char* selectAll = "SELECT path, value FROM tree ORDER BY path LIMIT $1";
// $1 the path, $2 and $3 the bounds of the paths below it (path + "/", path + "0"), $4 the
// limit.
inline constexpr const char* selectSubtree =
    "SELECT path, value FROM tree WHERE path = $1 OR "
    "(path >= $2 AND path < $3) ORDER BY path LIMIT $4";

}  // namespace quarzel::server::tree_statements
