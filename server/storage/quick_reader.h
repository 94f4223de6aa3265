#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "server/storage/tree_path.h"
#include "server/storage/tree_rows.h"

namespace quarzel::server {

// Tree reads answered on one I/O loop's thread without blocking it. Made for one loop, used
// from that loop's thread alone, and dropped only after the loop has stopped.
class QuickReader {
 public:
  struct Result {
    // False: not answered here (nothing ready to take it, or the database failed); ask
    // Store::ReadRowsUpTo on a worker, which waits as long as it takes and reports failures.
    bool served = false;
    std::optional<std::vector<TreeRow>> rows;  // nullopt: more than maxRows
  };
  using Done = std::function<void(Result)>;

  virtual ~QuickReader() = default;
  // As Store::ReadRowsUpTo. `done` is called exactly once on the loop's thread: before Read
  // returns when the answer needs no waiting, else once the database has answered.
  virtual void Read(const TreePath& path, std::size_t maxRows, Done done) = 0;
};

}  // namespace quarzel::server
