#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "online/network/room_transport.h"
#include "platform/services/net/net_context.h"
#include "platform/services/net/websocket_client.h"

namespace quarzel {

// The room service of quarzel-server over its /rooms WebSocket. Each attempt opens a
// new WebSocket, asks for the region list and connects with the region.
class WebSocketRoomTransport : public RoomTransport {
 public:
  // A socket that is not open within this time is given up.
  static constexpr std::chrono::milliseconds kConnectTimeout{3000};
  // No traffic (pongs included) for this long means the connection is lost.
  static constexpr std::chrono::milliseconds kIdleTimeout{10000};
  static constexpr std::size_t kMaxMessageBytes = std::size_t{64} * 1024;

  // Owns its I/O thread, so no event can reach `post` once the transport is gone.
  WebSocketRoomTransport(ServiceUrl serverUrl, NetContextOptions netOptions,
                         const PostToOwner& post);
  ~WebSocketRoomTransport() override;

  void SetHandlers(Handlers handlers) override;
  void Connect(const std::string& region) override;
  void CancelAttempt() override;
  void Disconnect() override;
  bool IsConnected() const override { return connected; }
  void Ping() override;

 private:
  void OnText(const std::string& text);
  void OnClosed(const std::string& reason);
  void Drop(const std::string& cause);

  PostToOwner post;
  std::unique_ptr<NetContext> net;
  WebSocketClient socket;
  Handlers handlers;
  std::shared_ptr<bool> alive;
  bool attempting = false;
  bool connected = false;
  std::int64_t nextPingId = 1;
};

}  // namespace quarzel
