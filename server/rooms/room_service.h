#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/core/metrics.h"
#include "server/http/web_socket_service.h"

namespace quarzel::server {

// Front door of the realtime room service. A connection becomes "connected" once it names
// a known region, answers pings so the client can show its round-trip time, and is told
// "disconnected" (with a cause) before the server closes it.
class RoomService : public WebSocketService {
 public:
  using Handler = void (RoomService::*)(const std::shared_ptr<WebSocketPeer>&,
                                        const nlohmann::json&);

  RoomService(std::vector<std::string> regions, Metrics& metrics);

  std::string Name() const override { return "rooms"; }
  void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) override;
  void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) override;
  void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override;
  void OnShutdown() override;

  // Connected peers per region.
  std::map<std::string, int> CountByRegion();

 private:
  struct Connection {
    std::weak_ptr<WebSocketPeer> peer;
    std::string id;
    std::string region;  // empty until connected
  };

  void HandleConnect(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message);
  void HandlePing(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message);
  void HandleRegions(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message);
  void HandleDisconnect(const std::shared_ptr<WebSocketPeer>& peer, const nlohmann::json& message);
  void Connect(const std::shared_ptr<WebSocketPeer>& peer, const std::string& region);
  static void Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
                    const std::string& text);
  bool KnownRegion(const std::string& region) const;

  std::vector<std::string> regions;
  Metrics& metrics;
  std::map<std::string, Handler> handlers;
  std::mutex mutex;
  std::map<const WebSocketPeer*, Connection> connections;
};

}  // namespace quarzel::server
