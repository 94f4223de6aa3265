#include "tests/online_network/integration/server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quarzel::testing {

ServerProcess::ServerProcess(std::uint16_t wanted, const std::string& dataDir,
                             const std::string& adminCredential) {
  std::vector<std::string> args = {QUARZEL_SERVER_BINARY,
                                   "--port",
                                   std::to_string(wanted),
                                   "--bind",
                                   "127.0.0.1",
                                   "--data",
                                   dataDir,
                                   "--quiet"};
  int out[2];
  if (pipe(out) != 0)
    return;
  pid = fork();
  if (pid == 0) {
    if (!adminCredential.empty())
      setenv("QUARZEL_ADMIN_CREDENTIAL", adminCredential.c_str(), 1);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[512];
  while (stream != nullptr && std::fgets(line, sizeof line, stream) != nullptr) {
    const std::string text = line;
    if (text.find("listening on ") != std::string::npos) {
      port = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':') + 1)));
      break;
    }
  }
  if (stream != nullptr)
    std::fclose(stream);
}

ServerProcess::~ServerProcess() {
  Stop(SIGKILL);
}

void ServerProcess::Stop(int signal) {
  if (pid <= 0)
    return;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace quarzel::testing
