/*
 * Takes a non-blocking exclusive flock on a side file and keeps its descriptor open until
 * destruction, since closing it is what gives the lock up.
 */
#include "tools/virelle_sandbox/data_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace virelle {

DataFileLock::DataFileLock(const std::string& dataPath) {
  const std::string lockPath = dataPath + ".lock";
  fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + lockPath + ": " + std::strerror(errno);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK
                ? "another virelle-sandbox is using " + dataPath + "; stop it first"
                : "cannot lock " + lockPath + ": " + std::strerror(errno);
    ::close(fd);
    // Makes Held() false and keeps the destructor from closing the same descriptor again.
    fd = -1;
  }
}

DataFileLock::~DataFileLock() {
  if (fd >= 0) {
    ::close(fd);
  }
}

}  // namespace virelle
