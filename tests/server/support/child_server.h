#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/child_process.h"

namespace quarzel::server::testing {

// The quarzel-server binary as a child process, for tests that kill or restart it. It ends
// with the test process however that ends.
class ChildServer {
 public:
  // Starts `quarzel-server --port <port> <args>` (0 picks a free port) and waits for its
  // "listening on" line. When `stderrFile` is set the server's log goes there.
  explicit ChildServer(const std::vector<std::string>& args,
                       const std::string& adminCredential = "", const std::string& stderrFile = "",
                       std::uint16_t wantedPort = 0);

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  pid_t Pid() const { return process.Pid(); }
  // Sends `signal` and returns the exit status as waitpid reports it.
  int Signal(int signal) { return process.Signal(signal); }

  // Runs the binary to completion with `args`; returns its exit code.
  static int RunToEnd(const std::vector<std::string>& args, std::string* output = nullptr);

 private:
  ChildProcess process;
  std::uint16_t port = 0;
};

}  // namespace quarzel::server::testing
