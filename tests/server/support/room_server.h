#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/core/metrics.h"
#include "server/core/server_config.h"
#include "server/http/http_server.h"
#include "server/rooms/room_limits.h"
#include "server/rooms/room_service.h"
#include "tests/server/support/ws_client.h"

namespace quarzel::server::testing {

// The room service alone on the real HTTP/WebSocket stack on a loopback port, with limits
// a test may tighten. Regions "eu" and "us".
class RoomServer {
 public:
  // `config` sets the WebSocket layer's bounds; its port and regions are the server's own.
  explicit RoomServer(RoomLimits limits = {}, ServerConfig config = {});
  ~RoomServer();

  std::uint16_t Port() const { return http->Port(); }
  std::string MetricsText() const { return metrics.Render(); }

 private:
  class NoHttp;
  ServerConfig config;  // the HTTP server keeps a reference to it
  Metrics metrics;
  std::unique_ptr<NoHttp> noHttp;
  std::unique_ptr<RoomService> rooms;
  std::unique_ptr<HttpServer> http;
};

// A connected room-service client that expects messages one by one.
class RoomPeer {
 public:
  // Connects to `region` and reads `connected`; with `lobby`, joins the lobby and reads
  // the (empty or not) initial list.
  RoomPeer(std::uint16_t port, const std::string& region, bool lobby = false);

  void Send(const nlohmann::json& message) { ws.Send(message); }
  // The next message; fails the test unless it has op `op`.
  nlohmann::json Next(const std::string& op,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next message, expected to be an error with `code`.
  nlohmann::json Refused(const std::string& code);
  // Nothing arrives for a moment.
  void ExpectQuiet(std::chrono::milliseconds wait = std::chrono::milliseconds(150));
  // Every initial `roomList` batch after joining the lobby, as one list of entries.
  nlohmann::json InitialList();
  WsClient& Socket() { return ws; }

 private:
  WsClient ws;
};

}  // namespace quarzel::server::testing
