#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarzel::server {

struct ServerConfig {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 8787;  // 0 picks a free port (tests)
  std::string dataDir = "quarzel-data";
  std::string databaseUrl;      // postgresql://… selects PostgreSQL instead of SQLite
  std::string adminCredential;  // empty: admin operations are refused
  int threads = 4;
  std::vector<std::string> regions = {"eu", "us", "usw", "asia", "jp", "sa"};

  std::int64_t sessionLifetimeSeconds = 30LL * 24 * 3600;
  // Sign-in throttling: failed attempts per e-mail, any attempts per address.
  int signInFailuresPerEmail = 5;
  int signInEmailWindowSeconds = 15 * 60;
  int signInAttemptsPerAddress = 30;
  int signInAddressWindowSeconds = 60;

  // Seeded into a new database; an administrator changes them with `admin set`.
  int seedPlayMasterTimer = 15;
  int seedMaxMastermodeLimit = 1000;

  int shutdownGraceSeconds = 10;
  bool logRequests = true;
};

}  // namespace quarzel::server
