// quarzel-server: accounts, the JSON-tree database, the file store, push and the room
// service's front door on one port.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "server/auth/secrets.h"
#include "server/core/api_error.h"
#include "server/core/logger.h"
#include "server/quarzel_server.h"
#include "server/storage/json_body.h"
#include "server/storage/store_error.h"
#include "server/storage/store_factory.h"

using namespace quarzel::server;

namespace {

// Counted in bytes after trailing line ends and spaces are gone: 15 characters and a newline are
// 16 bytes in the file, yet are refused.
constexpr std::size_t minCredentialLength = 16;

// The admin credential comes from a file or the environment, never from the command line
// (where any local user could read it in the process list).
bool LoadAdminCredential(const std::string& file, std::string& credential) {
  // A named file wins outright: the environment is not consulted even when the file turns out
  // empty. With neither source the credential keeps the value it came in with.
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in) {
      std::cerr << "quarzel-server: cannot read the admin credential file " << file << "\n";
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    credential = text.str();
  } else if (const char* env = std::getenv("QUARZEL_ADMIN_CREDENTIAL")) {
    credential = env;
  }
  // Editors and echo end a file with a newline, which would otherwise become part of the
  // credential. Only the end is trimmed; leading blanks and tabs stay.
  while (!credential.empty() &&
         (credential.back() == '\n' || credential.back() == '\r' || credential.back() == ' ')) {
    credential.pop_back();
  }
  // An empty credential passes this check and the function returns true, so starting without one
  // is not an error here.
  if (!credential.empty() && credential.size() < minCredentialLength) {
    std::cerr << "quarzel-server: the admin credential must be at least " << minCredentialLength
              << " characters\n";
    return false;
  }
  return true;
}

// Writes one value straight into the store, without starting a server. The exit status tells the
// causes apart: 2 for a bad path or an ApiError, 1 for a StoreError, 0 once the value is written
// and the store closed.
int AdminSet(const ServerConfig& config, const std::string& pathText, const std::string& jsonText) {
  try {
    Secrets::Initialize();
    std::string error;
    const std::optional<TreePath> path = TreePath::Parse(pathText, error);
    if (!path) {
      std::cerr << "quarzel-server admin set: invalid path: " << error << "\n";
      return 2;
    }
    // Path and JSON are both parsed before the store is opened, so a typing mistake ends the
    // command without touching the database.
    const nlohmann::json value = JsonBody::Parse(jsonText, 32);
    std::unique_ptr<Store> store = StoreFactory::Open(config);
    store->Replace(*path, value);
    store->Close();
    // The root is printed as a slash instead of its path text.
    std::cout << "set " << (path->IsRoot() ? "/" : path->Text()) << " = " << value.dump() << "\n";
    return 0;
  } catch (const ApiError& e) {
    std::cerr << "quarzel-server admin set: " << e.what() << "\n";
    return 2;
  } catch (const StoreError& e) {
    std::cerr << "quarzel-server admin set: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ServerConfig config;
  std::string adminCredentialFile;
  // Filled as one string by the option parser and split into config.regions after parsing.
  std::string regions = "eu,us,usw,asia,jp,sa";
  bool quiet = false;

  // Each option is bound by reference to the variable it fills, so the values are in place as soon
  // as parsing ends. capture_default_str reads the variable at that moment for the help text, so a
  // default has to be set before its option is added.
  CLI::App app{"quarzel-server: accounts, JSON-tree database, file store, push and rooms"};
  app.add_option("--port", config.port, "TCP port (0 picks a free one)")->capture_default_str();
  app.add_option("--bind", config.bind, "address to listen on")->capture_default_str();
  app.add_option("--data", config.dataDir, "folder of the SQLite database")->capture_default_str();
  app.add_option("--database", config.databaseUrl,
                 "postgresql://… URL; PostgreSQL is used instead of SQLite");
  app.add_option("--admin-credential-file", adminCredentialFile,
                 "file holding the admin credential (else $QUARZEL_ADMIN_CREDENTIAL)");
  app.add_option("--threads", config.threads,
                 "I/O threads (they also answer the reads that need no worker)")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  app.add_option("--store-threads", config.storeThreads,
                 "workers that wait on the database, each with its own connection")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--regions", regions, "comma-separated region tokens of the room service")
      ->capture_default_str();
  app.add_option("--seed-turn-time", config.seedPlayMasterTimer,
                 "gameSettings/playMasterTimer of a new database, seconds")
      ->capture_default_str();
  app.add_option("--seed-master-limit", config.seedMaxMastermodeLimit,
                 "MaxMastermodeLimit of a new database, coins")
      ->capture_default_str();
  app.add_option("--max-connections", config.maxConnections,
                 "connections open at once (lowered to fit the descriptor limit)")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                 "connections open at once from one address")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--websocket-idle-seconds", config.webSocketIdleSeconds,
                 "a WebSocket that sends nothing (not even a ping) this long is closed")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  // The bounds are 64 KiB and 4 GiB. Both are written as std::size_t because Range takes two
  // values of one type and 1 << 32 does not fit an int.
  app.add_option("--websocket-max-queued-bytes", config.webSocketMaxQueuedBytes,
                 "bytes waiting for one WebSocket peer before it is cut off as not reading")
      ->check(CLI::Range(std::size_t{65536}, std::size_t{1} << 32))
      ->capture_default_str();
  app.add_option("--websocket-write-stall-seconds", config.webSocketWriteStallSeconds,
                 "a WebSocket write that makes no progress this long cuts the peer off")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str();
  app.add_option("--hashing-threads", config.hashingThreads,
                 "threads that hash passwords for sign-up and sign-in")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--signups-per-address", config.signUpsPerAddress,
                 "sign-ups accepted from one address per hour")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_flag("--quiet", quiet, "no request log lines");

  std::string adminPath;
  std::string adminJson;
  CLI::App* admin = app.add_subcommand("admin", "administrator operations on the store");
  CLI::App* adminSetCmd =
      admin->add_subcommand("set", "write JSON at PATH, replacing what is there");
  adminSetCmd->add_option("PATH", adminPath, "for example gameSettings/playMasterTimer")
      ->required();
  adminSetCmd->add_option("JSON", adminJson, "the value, for example 20 or '{\"a\":1}'")
      ->required();
  // Applies to admin alone: "admin" without "set" is an error, while a command line with no
  // subcommand goes on to run the server.
  admin->require_subcommand(1);

  // The macro returns from main by itself, both for a parse error and for --help, so nothing below
  // runs in those cases.
  CLI11_PARSE(app, argc, argv);

  // The list given replaces whatever the config held instead of adding to it.
  config.regions.clear();
  std::stringstream regionList(regions);
  // Empty parts are dropped, so "eu,,us," gives eu and us. Blanks are kept: "eu, us" gives a
  // second region that starts with a space.
  for (std::string region; std::getline(regionList, region, ',');) {
    if (!region.empty())
      config.regions.push_back(region);
  }
  if (config.regions.empty()) {
    std::cerr << "quarzel-server: --regions needs at least one region\n";
    return 2;
  }
  // True when the subcommand was on the command line. It runs before the credential is loaded, so
  // an admin set needs none, and before signals are blocked, so Ctrl-C still ends it.
  if (*adminSetCmd)
    return AdminSet(config, adminPath, adminJson);
  if (!LoadAdminCredential(adminCredentialFile, config.adminCredential))
    return 2;
  config.logRequests = !quiet;
  Logger::SetEnabled(true);

  // Signals are taken by this thread alone so the server threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A new thread inherits the mask of the thread that creates it, so this must come before the
  // server is constructed. Blocking is also what sigwait requires: a signal that arrives during
  // startup stays pending until it is taken below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the peer has closed would otherwise end the process; with the signal
  // ignored, the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);

  // Declared outside the try block so that the server lives on after it; inside, it would be
  // destroyed as soon as construction succeeded.
  std::unique_ptr<QuarzelServer> server;
  try {
    server = std::make_unique<QuarzelServer>(config);
  } catch (const std::exception& e) {
    std::cerr << "quarzel-server: " << e.what() << "\n";
    return 1;
  }
  // Prints the server's own port, since config.port may be 0. std::endl flushes, so a program
  // reading this through a pipe sees the line at once.
  std::cout << "quarzel-server listening on " << config.bind << ":" << server->Port() << std::endl;
  int received = 0;
  // Takes one signal. The mask stays in place, so a second Ctrl-C during Stop does not cut the
  // shutdown short.
  sigwait(&signals, &received);
  Logger::Log("info", "signal", {{"signal", received == SIGTERM ? "SIGTERM" : "SIGINT"}});
  server->Stop();
  return 0;
}
