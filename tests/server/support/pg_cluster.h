#pragma once

#include <cstdint>
#include <string>

#include "platform/process/child_process.h"

namespace quarzel::server::testing {

// A private PostgreSQL cluster in a temporary folder, listening only on a Unix socket in
// that folder. Started on first use, stopped when the test program ends. As root, the
// server binaries run as the `postgres` system user because initdb refuses root.
// PostgreSQL runs as a daemon, outside this process's children, so a watchdog process stops
// the cluster and removes its folder when the test program ends, however it ends.
class PgCluster {
 public:
  // The shared cluster; empty Error() means it is running.
  static PgCluster& Instance();
  const std::string& Error() const { return error; }
  // The cluster's folder (its data in data/, its socket beside it).
  const std::string& Root() const { return root; }
  // A new, empty database and its postgresql:// URL.
  std::string CreateDatabase();
  void Stop();
  ~PgCluster();

 private:
  PgCluster();
  bool Run(const std::string& command);
  void StartWatchdog();

  std::string error;
  std::string binDir;
  std::string root;
  std::string asUser;  // "runuser -u postgres -- " when running as root
  std::uint16_t port = 0;
  int databases = 0;
  bool running = false;
  ChildProcess watchdog;
};

}  // namespace quarzel::server::testing
