#pragma once

#include <cstdint>
#include <string>

#include "platform/process/child_process.h"

namespace quarzel::sim {

// quarzel-server as a child process on a free loopback port, with its data in a new
// temporary folder that goes with it. The server ends with the simulator however that
// ends.
class ServerChild {
 public:
  explicit ServerChild(const std::string& binary);
  ~ServerChild();
  ServerChild(const ServerChild&) = delete;
  ServerChild& operator=(const ServerChild&) = delete;

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  const std::string& Error() const { return error; }

 private:
  ChildProcess process;
  std::uint16_t port = 0;
  std::string dataDir;
  std::string error;
};

}  // namespace quarzel::sim
