/*
 * Opens a plain TCP socket from a chosen loopback address and moves raw bytes over it. An `fd` of
 * -1 means not connected, and then sending and reading do nothing. `closed` is set only while
 * reading, so WaitClosed reads and discards input to find out.
 */
#include "tests/server/support/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quarzel::server::testing {

RawConnection::RawConnection(std::uint16_t port, const std::string& from, int receiveBuffer) {
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return;
  // Must come before connect: the TCP window scale is agreed in the handshake.
  if (receiveBuffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // The local port stays 0, so the kernel picks one.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(fd);
    fd = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd >= 0)
    ::close(fd);
}

void RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (fd >= 0 && sent < bytes.size()) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error; SIGPIPE would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds timeout) {
  std::string received;
  // One deadline covers the whole read, so a server that keeps trickling data can't extend it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd >= 0 && !closed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      break;
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed = true;  // an orderly close or a reset: the server is done with us
      break;
    }
    received.append(chunk, static_cast<std::size_t>(n));
  }
  return received;
}

bool RawConnection::WaitClosed(std::chrono::milliseconds timeout) {
  ReadUntilClosed(timeout);
  return closed;
}

}  // namespace quarzel::server::testing
