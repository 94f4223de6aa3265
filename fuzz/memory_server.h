#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/auth/auth_service.h"
#include "server/core/metrics.h"
#include "server/core/server_config.h"
#include "server/storage/store.h"

namespace quarzel::fuzz {

// The server's store and accounts on a fresh SQLite database in a folder of its own in
// memory (/dev/shm), with players signed up, for targets that need signed-in callers.
class MemoryServer {
 public:
  struct Player {
    std::string userName;
    std::string uid;
    std::string token;
  };

  static constexpr const char* admin = "fuzz-admin-credential-7f3a9c";

  // Signs up one player per name (each with the record `users/<uid>/username`).
  explicit MemoryServer(const std::vector<std::string>& userNames);
  ~MemoryServer();
  MemoryServer(const MemoryServer&) = delete;
  MemoryServer& operator=(const MemoryServer&) = delete;

  // `text` with "$ADMIN" replaced by the admin credential and "$" plus a player's name in
  // capitals ("$ANN") by that player's session token.
  std::string WithTokens(std::string text) const;

  // The tree as a new server holds it with the players' records, and every player signed
  // in with its token again (an input may have signed one out).
  void Reset();

  server::ServerConfig config;
  server::Metrics metrics;
  std::unique_ptr<server::Store> store;
  std::unique_ptr<server::AuthService> auth;
  std::vector<Player> players;

 private:
  std::string folder;
};

// Replaces every `from` in `text` by `to`.
void ReplaceAll(std::string& text, std::string_view from, const std::string& to);

// Aborts when `condition` is false: the fuzzer reports it as a crash with the input.
void Require(bool condition);

}  // namespace quarzel::fuzz
