#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <nlohmann/json_fwd.hpp>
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
  WebSocketRoomTransport(ServiceUrl serverUrl, const NetContextOptions& netOptions,
                         const PostToOwner& post);
  ~WebSocketRoomTransport() override;

  void SetHandlers(Handlers handlers) override;
  void Connect(const std::string& region) override;
  void CancelAttempt() override;
  void Disconnect() override;
  bool IsConnected() const override { return connected; }
  void Ping() override;

  void JoinLobby() override;
  void CreateRoom(const std::string& name, const RoomOptions& options) override;
  void JoinRoom(const std::string& name) override;
  void JoinRandomRoom() override;
  void LeaveRoom() override;
  void LookUpEntryFee(const std::string& roomName) override;
  void SetNickName(const std::string& nickName) override;
  void SetRoomProperties(const RoomProperties& properties) override;
  void SetRoomOpen(bool isOpen) override;
  void LoadScene(int buildIndex) override;
  void SendCall(int viewId, const std::string& method, const std::vector<RoomValue>& args,
                RpcTarget target, bool keep) override;
  void CreateObject(const std::string& templateName, const float (&position)[3],
                    const std::vector<RoomValue>& data) override;

 private:
  // Hands received texts to OnText without a socket, for the device-side room fuzz target.
  friend class RoomTextFeed;

  // Sends only while connected: requests made offline are dropped, as the callers check.
  void SendOp(const nlohmann::json& message);
  void OnText(const std::string& text);
  void OnRoomEvent(const std::string& op, const nlohmann::json& m);
  void OnError(const nlohmann::json& m);
  void OnClosed(const std::string& reason);
  void Drop(const std::string& cause);

  PostToOwner post;
  std::unique_ptr<NetContext> net;
  WebSocketClient socket;
  Handlers handlers;
  std::shared_ptr<bool> alive;
  bool attempting = false;
  bool connected = false;
  bool inRoom = false;
  // The next room-list batch begins a whole list.
  bool wholeListNext = false;
  std::int64_t nextPingId = 1;
  // Entry-fee lookups in the order asked; answers and errors come back in that order.
  std::deque<std::string> lookUps;
};

}  // namespace quarzel
