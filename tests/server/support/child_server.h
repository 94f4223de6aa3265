#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarzel::server::testing {

// The quarzel-server binary as a child process, for tests that kill it.
class ChildServer {
 public:
  // Starts `quarzel-server --port 0 <args>` and waits for its "listening on" line.
  explicit ChildServer(const std::vector<std::string>& args,
                       const std::string& adminCredential = "");
  ~ChildServer();

  bool Started() const { return port != 0; }
  std::uint16_t Port() const { return port; }
  // Sends `signal` and returns the exit status as waitpid reports it.
  int Signal(int signal);

  // Runs the binary to completion with `args`; returns its exit code.
  static int RunToEnd(const std::vector<std::string>& args, std::string* output = nullptr);

 private:
  pid_t pid = -1;
  std::uint16_t port = 0;
};

}  // namespace quarzel::server::testing
