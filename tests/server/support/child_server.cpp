/*
 * Starts the server binary as a child process and learns its port from what the child prints on
 * stdout. The constructor goes on once the port line is read, while RunToEnd waits for the binary
 * to exit and returns its code.
 */
#include "tests/server/support/child_server.h"

namespace quarzel::server::testing {

ChildServer::ChildServer(const std::vector<std::string>& args, const std::string& adminCredential,
                         const std::string& stderrFile, std::uint16_t wantedPort) {
  ChildProcess::Options options;
  options.args = {QUARZEL_SERVER_BINARY, "--port", std::to_string(wantedPort)};
  if (stderrFile.empty()) {
    options.args.emplace_back("--quiet");
  } else {
    options.stderrTo = ChildProcess::Stream::File;
    options.stderrFile = stderrFile;
  }
  options.args.insert(options.args.end(), args.begin(), args.end());
  if (!adminCredential.empty())
    options.environment.emplace_back("QUARZEL_ADMIN_CREDENTIAL", adminCredential);
  process = ChildProcess(options);
  // The port is read back rather than copied from wantedPort: with 0 the number is known only once
  // the server has bound it.
  port = process.ReadPort("listening on ", std::chrono::seconds(30));
  // The later output is not needed; the server ignores SIGPIPE and writes nothing more to
  // stdout.
  process.CloseOutput();
}

int ChildServer::RunToEnd(const std::vector<std::string>& args, std::string* output) {
  ChildProcess::Options options;
  options.args = {QUARZEL_SERVER_BINARY};
  options.args.insert(options.args.end(), args.begin(), args.end());
  ChildProcess::Finished finished = ChildProcess::Run(options);
  // A null `output` means the caller wants only the exit code.
  if (output)
    *output = std::move(finished.output);
  return finished.exitCode;
}

}  // namespace quarzel::server::testing
