#pragma once

#include <string>

namespace virelle {

// An exclusive lock on DATA.lock beside the data file, held for the object's lifetime, so a
// running sandbox and an `account add` never overwrite each other's changes.
class DataFileLock {
 public:
  explicit DataFileLock(const std::string& dataPath);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;

  bool Held() const { return fd >= 0; }
  // Why the lock is not held.
  const std::string& Error() const { return error; }

 private:
  int fd = -1;
  std::string error;
};

}  // namespace virelle
