#pragma once

#include <atomic>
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

// A clock for the room service's rate limits that stands still until the test moves it,
// so that what a bucket lets through does not depend on how fast the test runs.
class ManualClock {
 public:
  RoomService::Clock::time_point Now() const {
    return start + std::chrono::nanoseconds(elapsed.load());
  }
  void Advance(std::chrono::nanoseconds by) { elapsed += by.count(); }
  // For RoomService and RoomServer; the clock must outlive them.
  RoomService::Now Function() {
    return [this] { return Now(); };
  }

 private:
  const RoomService::Clock::time_point start =
      RoomService::Clock::time_point{} + std::chrono::hours(1);
  std::atomic<std::int64_t> elapsed{0};
};

// The room service alone on the real HTTP/WebSocket stack on a loopback port, with limits
// a test may tighten and, optionally, its own clock for them. Regions "eu" and "us".
class RoomServer {
 public:
  // `config` sets the WebSocket layer's bounds; its port and regions are the server's own.
  explicit RoomServer(RoomLimits limits = {}, RoomService::Now now = RoomService::Clock::now,
                      ServerConfig config = {});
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
  // Connects from the loopback address `from` to `region` and reads `connected`; with
  // `lobby`, joins the lobby and reads the (empty or not) initial list.
  RoomPeer(std::uint16_t port, const std::string& region, bool lobby = false,
           const std::string& from = "127.0.0.1");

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
