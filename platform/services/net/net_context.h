#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <mutex>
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
  // The trust anchors are loaded on the first call of either (any thread), so a run that
  // makes no secure connection never reads the system's certificate bundle.
  boost::asio::ssl::context& Tls();
  // Empty when the trust anchors loaded; otherwise HTTPS cannot be checked and is refused.
  const std::string& TlsError() const;

 private:
  void LoadTrust();

  std::string caFile;
  std::once_flag trustLoaded;
  // Declared before the I/O context so that sessions destroyed with it still find it.
  boost::asio::ssl::context tls;
  std::string tlsError;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
  std::thread thread;
};

}  // namespace quarzel
