#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quarzel::server_bench {

// The statements quarzel-server runs for one counter write and one player-node read, run
// straight on the database over a connection of their own (prepared once, the same
// durability: SQLite WAL with synchronous=FULL, PostgreSQL with synchronous_commit on),
// with no HTTP, no session check and no write locks: what the database alone can do.
class DatabaseAlone {
 public:
  // `sqliteFile` when `postgresUrl` is empty. Each client writes and reads its own rows
  // below "bench-alone/<client>".
  static std::unique_ptr<DatabaseAlone> Open(const std::string& sqliteFile,
                                             const std::string& postgresUrl);
  virtual ~DatabaseAlone() = default;
  // Creates the player node the reads find (six keys, as a real player has).
  virtual void Prepare(int client) = 0;
  // One acknowledged transaction each; false on an error.
  virtual bool Write(int client, std::size_t value) = 0;
  virtual bool Read(int client) = 0;
};

}  // namespace quarzel::server_bench
