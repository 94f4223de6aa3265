#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/storage/quick_reader.h"

namespace boost::asio {
class io_context;
}

namespace quarzel::server {

// Tree reads on PostgreSQL answered on one I/O loop: a few connections of the loop's own in
// libpq's non-blocking pipeline mode, their sockets watched by the loop, so that a read
// waits for the database without holding the thread and several reads are in flight on one
// connection. A read goes to the connection with the fewest in flight; one that no
// connection can take (all being opened, or full) or that fails is handed back unserved,
// and a connection that drops is opened again in the background, soon at first and then at
// most every two seconds while the database stays away. The names of the database's hosts
// are looked up off the loop for each such attempt and handed to libpq as addresses.
class PostgresQuickReader : public QuickReader {
 public:
  // The application name of these connections (pg_stat_activity), by which an operator
  // tells them apart.
  static constexpr const char* applicationName = "quarzel-quick-read";
  // Reads in flight on one connection at most.
  static constexpr std::size_t maxInFlight = 64;

  // Opens `connections` connections to `url`, waiting for them (call before the loop runs);
  // one that cannot be opened now is tried again in the background once the loop runs.
  PostgresQuickReader(boost::asio::io_context& loop, const std::string& url, int connections);
  ~PostgresQuickReader() override;
  PostgresQuickReader(const PostgresQuickReader&) = delete;
  PostgresQuickReader& operator=(const PostgresQuickReader&) = delete;

  void Read(const TreePath& path, std::size_t maxRows, Done done) override;
  // Connections open and ready for reads now.
  int Ready() const;
  // Why a connection was last lost or could not be opened; empty while none has been.
  std::string LastError() const;

  struct Link;

 private:
  std::vector<std::unique_ptr<Link>> links;
};

}  // namespace quarzel::server
