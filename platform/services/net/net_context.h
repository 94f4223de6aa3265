#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <string>
#include <thread>

namespace quarzel {

// Hands a completion to the thread that owns the caller (the game's main-thread queue).
using PostToOwner = std::function<void(std::function<void()>)>;

struct NetContextOptions {
  // Extra trust anchors (PEM) for a private server; the system store is always loaded.
  std::string caFile;
};

// The one I/O thread every client shares, and the TLS settings of its HTTPS and WSS
// connections. Destroying it stops the thread; work not finished by then is dropped.
class NetContext {
 public:
  explicit NetContext(const NetContextOptions& options = {});
  ~NetContext();
  NetContext(const NetContext&) = delete;
  NetContext& operator=(const NetContext&) = delete;

  boost::asio::io_context& Io() { return io; }
  boost::asio::ssl::context& Tls() { return tls; }
  // Empty when the trust anchors loaded; otherwise HTTPS cannot be checked and is refused.
  const std::string& TlsError() const { return tlsError; }

 private:
  // Declared before the I/O context so that sessions destroyed with it still find it.
  boost::asio::ssl::context tls;
  std::string tlsError;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::thread thread;
};

}  // namespace quarzel
