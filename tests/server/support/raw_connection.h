#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quarzel::server::testing {

// A plain TCP connection to 127.0.0.1:port from a chosen loopback address, for requests
// no HTTP library would send and for holding connections open.
class RawConnection {
 public:
  // `receiveBuffer` > 0 caps the socket's receive buffer (the kernel's own tuning may let a
  // reader that does not read take in tens of megabytes).
  explicit RawConnection(std::uint16_t port, const std::string& from = "127.0.0.1",
                         int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd >= 0; }
  // Errors are ignored: the server may already have closed.
  void Send(const std::string& bytes);
  // What arrives until the server closes the connection or `timeout` passes.
  std::string ReadUntilClosed(std::chrono::milliseconds timeout);
  // True when the server closed the connection within `timeout`.
  bool WaitClosed(std::chrono::milliseconds timeout);

 private:
  int fd = -1;
  bool closed = false;
};

}  // namespace quarzel::server::testing
