#pragma once

#include <cstdint>
#include <string>

#include "platform/process/child_process.h"

namespace quarzel::testing {

// quarzel-server as a child process on loopback, on a chosen port (0 picks a free one) so
// a test can stop it and start it again where the client expects it. It ends with the
// test process however that ends.
class ServerProcess {
 public:
  // A non-empty `adminCredential` is given to the server through its environment.
  ServerProcess(std::uint16_t port, const std::string& dataDir,
                const std::string& adminCredential = "");

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  // Sends `signal` and waits for the process to end.
  void Stop(int signal) { process.Signal(signal); }

 private:
  ChildProcess process;
  std::uint16_t port = 0;
};

}  // namespace quarzel::testing
