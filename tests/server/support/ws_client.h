#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarzel::server::testing {

// A blocking WebSocket client for the /rooms, /push and /chat services, connecting to
// 127.0.0.1:port from a chosen loopback address.
class WsClient {
 public:
  // Connects to 127.0.0.1:port from the loopback address `from` (any of 127.0.0.0/8, so
  // that a test can stand for several client addresses); `headers` go with the upgrade
  // request (an Authorization, say).
  WsClient(std::uint16_t port, const std::string& target, const std::string& from = "127.0.0.1",
           const std::vector<std::pair<std::string, std::string>>& headers = {});
  ~WsClient();

  void Send(const nlohmann::json& message);
  void SendText(const std::string& text);
  // A WebSocket ping control frame.
  void Ping();
  // The next message, or nullopt when none arrives in time or the connection closed.
  std::optional<nlohmann::json> Receive(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // As Receive, but a wait that ends with nothing leaves the connection open.
  std::optional<nlohmann::json> TryReceive(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True once the server has closed the connection.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace quarzel::server::testing
