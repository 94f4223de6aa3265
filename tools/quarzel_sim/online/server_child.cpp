#include "tools/quarzel_sim/online/server_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quarzel::sim {

ServerChild::ServerChild(const std::string& binary) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarzel-sim-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a data folder for quarzel-server";
    return;
  }
  dataDir = pattern;
  std::vector<std::string> args = {binary,      "--port", "0",     "--bind",
                                   "127.0.0.1", "--data", dataDir, "--quiet"};
  int out[2];
  if (pipe(out) != 0) {
    error = "cannot make a pipe to quarzel-server";
    return;
  }
  pid = fork();
  if (pid == 0) {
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
  if (port == 0)
    error = "quarzel-server (" + binary + ") did not start";
}

ServerChild::~ServerChild() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  if (!dataDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }
}

}  // namespace quarzel::sim
