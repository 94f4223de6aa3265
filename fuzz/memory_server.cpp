/*
 * Sets up a store and accounts in a temporary folder once, then returns them to the same starting
 * state on request. The constructor signs the players up and keeps their tokens, which WithTokens
 * writes into scripts. Reset rebuilds the tree and any lost session from the same list, so nobody
 * has to sign up again.
 */
#include "fuzz/memory_server.h"

#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "server/auth/secrets.h"
#include "server/core/logger.h"
#include "server/storage/store_factory.h"

namespace quarzel::fuzz {

using namespace quarzel::server;

void Require(bool condition) {
  if (!condition)
    std::abort();
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again without end. `from` must not be empty, as it would match at every position.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

MemoryServer::MemoryServer(const std::vector<std::string>& userNames) {
  Secrets::Initialize();
  Logger::SetEnabled(false);
  const char* shm = "/dev/shm";
  std::string pattern =
      std::string(std::filesystem::is_directory(shm) ? shm : "/tmp") + "/quarzel-fuzz-XXXXXX";
  // mkdtemp writes the name it made over the X's in `pattern`, so the folder is read from there
  // afterwards.
  Require(mkdtemp(pattern.data()) != nullptr);
  folder = pattern;
  config.dataDir = folder;
  config.adminCredential = admin;
  config.threads = 1;
  config.scanThreads = 1;
  config.logRequests = false;
  store = StoreFactory::Open(config);
  auth = std::make_unique<AuthService>(*store, config, metrics);
  for (const std::string& name : userNames) {
    const SessionGrant grant = auth->SignUp(name + "@example.com", "fuzz-password", "192.0.2.1");
    players.push_back({name, grant.uid, grant.token});
  }
  Reset();
}

MemoryServer::~MemoryServer() {
  // The service was built on *store, so it goes first; the store closes before its files are
  // removed.
  auth.reset();
  store->Close();
  store.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::string MemoryServer::WithTokens(std::string text) const {
  ReplaceAll(text, "$ADMIN", admin);
  for (const Player& player : players) {
    std::string name = "$" + player.userName;  // "$ANN" in a script stands for ann's token
    for (char& c : name)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ReplaceAll(text, name, player.token);
  }
  return text;
}

void MemoryServer::Reset() {
  store->Remove(TreePath());
  for (const auto& [path, value] : StoreFactory::SeedEntries(config))
    store->Replace(path, value);
  const std::int64_t now = std::time(nullptr);
  std::string error;
  for (const Player& player : players) {
    store->Replace(*TreePath::Parse("users/" + player.uid, error),
                   {{"username", player.userName},
                    {"coins", 100},
                    {"email", player.userName + "@example.com"}});
    // Sessions are found by the token's hash, so one that is gone can be made again for the token
    // the player already holds.
    const std::string hash = Secrets::Sha256Hex(player.token);
    if (!store->FindSession(hash, now))
      store->CreateSession(hash, player.uid, now + config.sessionLifetimeSeconds);
  }
}

}  // namespace quarzel::fuzz
