#pragma once

#include <string>
#include <vector>

#include "server/storage/tree_rows.h"

namespace quarzel::server {

// Writes the JSON text of a subtree from its rows as they come, in path order, holding
// only the keys of the objects still open: a whole-tree read never has to be in memory at
// once. The text means what TreeRows::Assemble builds from the same rows; each child's
// rows are contiguous in path order, so every key is written once. Leaf values go out as
// stored (they were written by DumpJson).
class TreeJsonStream {
 public:
  explicit TreeJsonStream(std::string baseText) : base(std::move(baseText)) {}

  // Appends the text that `row` adds to `out`.
  void Add(const TreeRow& row, std::string& out);
  // Appends the closing text: "null" when no row came.
  void Finish(std::string& out);

 private:
  void Open(std::size_t depth, std::string& out);

  std::string base;
  bool started = false;
  bool done = false;              // a leaf at the base is the whole value
  std::vector<std::string> open;  // keys of the objects open below the outermost one
  std::vector<bool> hasChild;     // per open object, the outermost first
  std::string lastLeaf;           // full path of the last leaf written
};

}  // namespace quarzel::server
