#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tools/virelle_sandbox/sandbox_api.h"

namespace virelle {

// What the server lets its clients hold; the command line may change each.
struct ServerLimits {
  std::size_t maxConnections = 128;
  // One address's share of them, so a single client cannot shut the others out. A share
  // above maxConnections leaves the overall cap alone to hold.
  std::size_t maxConnectionsPerAddress = 16;
  // How long an open connection may wait before a request begins, and how long a begun
  // request may take to arrive whole, so a half-sent request gives its place back.
  std::chrono::seconds idleTime{30};
  std::chrono::seconds requestTime{5};
};

// HTTP/1.1 front of SandboxApi: sockets on one io_context thread, requests answered on a
// small worker pool (a password check holds up no other request), size-limited requests,
// a short deadline for a request once it has begun, and caps on open connections, overall
// and per client address, over which a new one is answered 503.
class SandboxServer {
 public:
  using LogSink = std::function<void(std::string_view)>;

  static constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
  static constexpr std::uint64_t kMaxBodyBytes = 1024;
  static constexpr std::size_t kWorkers = 4;

  SandboxServer(boost::asio::io_context& io, SandboxApi& api, LogSink log,
                const ServerLimits& limits = {});
  ~SandboxServer();
  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;

  // Empty on success, else the reason. Port 0 picks a free port.
  std::string Listen(const std::string& bindAddress, std::uint16_t port);
  std::uint16_t Port() const;
  void Stop();

  // For the sessions.
  struct Shared;

 private:
  void Accept();

  boost::asio::io_context& io;
  boost::asio::thread_pool workers{kWorkers};
  boost::asio::ip::tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
};

}  // namespace virelle
