/*
 * Starts the server binary as a child process on loopback and learns its port from what it prints
 * once it listens.
 */
#include "tests/online_network/integration/server_process.h"

namespace quarzel::testing {

ServerProcess::ServerProcess(std::uint16_t wanted, const std::string& dataDir,
                             const std::string& adminCredential) {
  ChildProcess::Options options;
  options.args = {QUARZEL_SERVER_BINARY,
                  "--port",
                  std::to_string(wanted),
                  "--bind",
                  "127.0.0.1",
                  "--data",
                  dataDir,
                  "--quiet"};
  if (!adminCredential.empty())
    options.environment.emplace_back("QUARZEL_ADMIN_CREDENTIAL", adminCredential);
  process = ChildProcess(options);
  // Must come before the output is closed. A result of 0 would make Started() false.
  port = process.ReadPort("listening on ", std::chrono::seconds(30));
  process.CloseOutput();
}

}  // namespace quarzel::testing
