#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/http/web_socket_service.h"

namespace quarzel::server::bench {

// The baseline of the room benchmark: the same WebSocket stack with no room logic. The
// two connections that open with the same `?pair=N` are partners; every text frame one
// sends is forwarded unchanged to the other.
class BareRelay : public WebSocketService {
 public:
  std::string Name() const override { return "relay"; }
  void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) override;
  void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) override;
  void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override;
  void OnShutdown() override;

 private:
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<WebSocketPeer>> waiting;  // pair key → first peer
  std::map<const WebSocketPeer*, std::weak_ptr<WebSocketPeer>> partners;
};

}  // namespace quarzel::server::bench
