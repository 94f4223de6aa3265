#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tools/virelle_sandbox/sandbox_api.h"

namespace virelle {

// HTTP/1.1 front of SandboxApi on one io_context thread: size-limited requests, idle
// timeouts and a cap on open connections.
class SandboxServer {
 public:
  using LogSink = std::function<void(std::string_view)>;

  static constexpr std::size_t kMaxConnections = 128;
  static constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
  static constexpr std::uint64_t kMaxBodyBytes = 1024;

  SandboxServer(boost::asio::io_context& io, SandboxApi& api, LogSink log);

  // Empty on success, else the reason. Port 0 picks a free port.
  std::string Listen(const std::string& bindAddress, std::uint16_t port);
  std::uint16_t Port() const;
  void Stop();

  // For the sessions.
  struct Shared;

 private:
  void Accept();

  boost::asio::io_context& io;
  boost::asio::ip::tcp::acceptor acceptor;
  std::shared_ptr<Shared> shared;
};

}  // namespace virelle
