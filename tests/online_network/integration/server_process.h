#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quarzel::testing {

// quarzel-server as a child process on loopback, on a chosen port (0 picks a free one) so
// a test can stop it and start it again where the client expects it.
class ServerProcess {
 public:
  // A non-empty `adminCredential` is given to the server through its environment.
  ServerProcess(std::uint16_t port, const std::string& dataDir,
                const std::string& adminCredential = "");
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  // Sends `signal` and waits for the process to end.
  void Stop(int signal);

 private:
  pid_t pid = -1;
  std::uint16_t port = 0;
};

}  // namespace quarzel::testing
