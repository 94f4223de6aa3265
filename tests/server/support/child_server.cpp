#include "tests/server/support/child_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quarzel::server::testing {
namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildServer::ChildServer(const std::vector<std::string>& argsIn,
                         const std::string& adminCredential) {
  std::vector<std::string> args = {QUARZEL_SERVER_BINARY, "--port", "0", "--quiet"};
  args.insert(args.end(), argsIn.begin(), argsIn.end());
  int out[2];
  if (pipe(out) != 0)
    return;
  pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (!adminCredential.empty())
      setenv("QUARZEL_ADMIN_CREDENTIAL", adminCredential.c_str(), 1);
    std::vector<char*> argv = Argv(args);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[512];
  while (stream && std::fgets(line, sizeof line, stream)) {
    const std::string text = line;
    const std::size_t at = text.find("listening on ");
    if (at != std::string::npos) {
      port = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':') + 1)));
      break;
    }
  }
  // The child's later output is not needed; closing our end is harmless because the server
  // ignores SIGPIPE and writes nothing more to stdout.
  if (stream)
    std::fclose(stream);
}

ChildServer::~ChildServer() {
  if (pid > 0)
    Signal(SIGKILL);
}

int ChildServer::Signal(int signal) {
  if (pid <= 0)
    return -1;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  return status;
}

int ChildServer::RunToEnd(const std::vector<std::string>& argsIn, std::string* output) {
  std::vector<std::string> args = {QUARZEL_SERVER_BINARY};
  args.insert(args.end(), argsIn.begin(), argsIn.end());
  int out[2];
  if (pipe(out) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv = Argv(args);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  ssize_t n = 0;
  std::string text;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (output)
    *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quarzel::server::testing
