// Starts one server the way the tests do, prints what it started, then dies as asked:
//   quarzel-crash-child server|postgres|sandbox abort|segv|terminate|exit|thread|wait FOLDER
// "wait" blocks until the caller kills this process. The server's data goes in FOLDER,
// which the caller removes (this program never gets to). The first line on stdout is
// "<what> <pid> <port or folder>".
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/server/support/child_server.h"
#include "tests/server/support/pg_cluster.h"
#include "tests/virelle_sandbox/sandbox_process.h"

namespace {

[[noreturn]] void Die(const std::string& how) {
  if (how == "abort")
    std::abort();
  if (how == "segv")
    raise(SIGSEGV);
  if (how == "terminate")
    throw std::runtime_error("unhandled");
  if (how == "exit")
    _exit(3);  // no destructors, no atexit handlers
  if (how == "thread") {
    std::thread([] { std::abort(); }).join();
  }
  while (true)
    pause();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quarzel::server::testing;
  if (argc != 4) {
    std::cerr << "usage: quarzel-crash-child server|postgres|sandbox HOW FOLDER\n";
    return 2;
  }
  const std::string what = argv[1];
  const std::string folder = argv[3];
  std::optional<ChildServer> server;
  sandbox_test::SandboxProcess sandbox;
  if (what == "server") {
    server.emplace(std::vector<std::string>{"--data", folder});
    if (!server->Started())
      return 1;
    std::cout << "server " << server->Pid() << " " << server->Port() << std::endl;
  } else if (what == "postgres") {
    PgCluster& cluster = PgCluster::Instance();
    if (!cluster.Error().empty()) {
      std::cerr << cluster.Error() << "\n";
      return 1;
    }
    std::ifstream pidFile(cluster.Root() + "/data/postmaster.pid");
    long pid = 0;
    pidFile >> pid;
    std::cout << "postgres " << pid << " " << cluster.Root() << std::endl;
  } else if (what == "sandbox") {
    if (!sandbox.Start(folder + "/data.json", sandbox_test::RandomCredential('K'),
                       sandbox_test::RandomCredential('S'), folder + "/log"))
      return 1;
    std::cout << "sandbox " << sandbox.Pid() << " " << sandbox.Port() << std::endl;
  } else {
    return 2;
  }
  Die(argv[2]);
}
