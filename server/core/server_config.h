#pragma once

#include <cstddef>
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
  // I/O threads: they run the sockets and answer the reads the store serves without
  // blocking (each loop with two PostgreSQL connections of its own).
  int threads = 4;
  // Workers for requests that wait on the database (writes, reads that cannot be answered
  // at once, sessions not in memory), each with a connection of its own. Sized to the
  // database rather than to the processor: a worker spends most of a write waiting for its
  // commit to reach the disk, and a database commits many side by side (PostgreSQL) only
  // if as many are sent.
  int storeThreads = 16;
  std::vector<std::string> regions = {"eu", "us", "usw", "asia", "jp", "sa"};

  std::int64_t sessionLifetimeSeconds = 30LL * 24 * 3600;
  // Sessions kept in memory so that most requests need no database lookup of their token.
  std::size_t sessionCacheEntries = 100000;
  // Sign-in throttling: failed attempts per e-mail, any attempts per address.
  int signInFailuresPerEmail = 5;
  int signInEmailWindowSeconds = 15 * 60;
  int signInAttemptsPerAddress = 30;
  int signInAddressWindowSeconds = 60;
  // Sign-ups (each one a password hash and a new account) per address.
  int signUpsPerAddress = 20;
  int signUpAddressWindowSeconds = 3600;
  // E-mails and addresses the limiters remember; the least recently seen go first.
  std::size_t limiterMaxKeys = 50000;
  // Sign-up and sign-in run on their own pool, so hashing floods cannot take the workers
  // that answer reads, writes and /health; over the queue bound they are answered 503.
  int hashingThreads = 2;
  int hashingQueue = 64;
  // Reads of a subtree too large for one answer (the whole users list) are streamed on
  // their own threads and database connections, so they cannot starve small requests;
  // over the queue bound they are answered 503.
  int scanThreads = 2;
  int scanQueue = 16;

  // Connections (HTTP and WebSocket) open at once, overall and from one address; a new one
  // over either cap is answered 503 and closed. The overall cap is lowered to fit the
  // process's descriptor limit.
  int maxConnections = 4096;
  int maxConnectionsPerAddress = 256;
  // An open connection waits this long for the next request's headers to complete.
  int headerTimeoutSeconds = 30;
  // A request body that stops arriving for this long is dropped.
  int bodyIdleSeconds = 15;
  // A WebSocket from which nothing (not even a ping) arrives for this long is closed.
  int webSocketIdleSeconds = 60;
  // Bytes waiting to be written to one WebSocket (the message being written included);
  // past it the peer, which is not reading, is cut off.
  std::size_t webSocketMaxQueuedBytes = std::size_t{1} << 20;
  // A write to a WebSocket (or its closing handshake) that has not completed for this long
  // cuts the peer off: nothing it was sent is being read.
  int webSocketWriteStallSeconds = 5;

  // Seeded into a new database; an administrator changes them with `admin set`.
  int seedPlayMasterTimer = 15;
  int seedMaxMastermodeLimit = 1000;

  int shutdownGraceSeconds = 10;
  bool logRequests = true;
};

}  // namespace quarzel::server
