#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/core/keyed_rate_limiter.h"
#include "server/core/metrics.h"
#include "server/core/rate_limiter.h"
#include "server/http/web_socket_service.h"
#include "server/rooms/region_directory.h"
#include "server/rooms/room_input.h"
#include "server/rooms/room_limits.h"

namespace quarzel::server {

// The realtime room service on /rooms (docs/room-protocol.md). A connection becomes
// "connected" once it names a known region; from then on it may watch that region's
// lobby, be in one room of the region, and use the room's events and remote calls.
class RoomService : public WebSocketService {
 public:
  using Clock = RateLimiter::Clock;
  // The time every rate limit is measured on; tests pass a clock they move themselves.
  using Now = std::function<Clock::time_point()>;

  RoomService(std::vector<std::string> regions, Metrics& metrics, RoomLimits limits = {},
              Now now = Clock::now);

  std::string Name() const override { return "rooms"; }
  void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const std::string& query) override;
  void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, const std::string& text) override;
  void OnClose(const std::shared_ptr<WebSocketPeer>& peer) override;
  void OnShutdown() override;
  void OnSignedOut(const std::shared_ptr<WebSocketPeer>& peer) override;

  // Connected peers per region.
  std::map<std::string, int> CountByRegion();

 private:
  // Touched only by the handlers of its own peer (which never overlap), except `region`,
  // which CountByRegion reads under the service mutex.
  struct Connection {
    std::weak_ptr<WebSocketPeer> peer;
    std::string id;
    std::string region;  // empty until connected
    RegionDirectory* directory = nullptr;
    std::string nickname;
    bool inLobby = false;
    std::shared_ptr<Room> room;
    RateLimiter limiter;
    bool cutOff = false;  // flooded: nothing more is read from it
  };
  struct Request {
    const std::shared_ptr<WebSocketPeer>& peer;
    Connection& connection;
    const nlohmann::json& message;
    const nlohmann::json& id;  // null when the message had none
  };
  using Handler = void (RoomService::*)(const Request&);

  void HandleConnect(const Request& request);
  void HandlePing(const Request& request);
  void HandleRegions(const Request& request);
  void HandleDisconnect(const Request& request);
  void HandleJoinLobby(const Request& request);
  void HandleLeaveLobby(const Request& request);
  void HandleGetRoomEntryFee(const Request& request);
  void HandleSetNickname(const Request& request);
  void HandleCreateRoom(const Request& request);
  void HandleJoinRoom(const Request& request);
  void HandleJoinRandomRoom(const Request& request);
  void HandleLeaveRoom(const Request& request);
  void HandleSetRoomProperties(const Request& request);
  void HandleSetRoomOptions(const Request& request);
  void HandleLoadScene(const Request& request);
  void HandleRpc(const Request& request);
  void HandleInstantiate(const Request& request);

  void Connect(const std::shared_ptr<WebSocketPeer>& peer, const std::string& region,
               const nlohmann::json& id);
  std::shared_ptr<Connection> Find(const WebSocketPeer* peer);
  // Which limit the frame arriving now passes ("connection", "address", "account"), or
  // null when it is within all of them. Each limit that applies is drawn on, in that
  // order, up to the first that refuses (the frame is then not read at all).
  const char* OverLimit(const WebSocketPeer& peer, Connection& connection);
  // The room of `name` in the connection's region, or null (counted as a wrong guess);
  // TooManyGuesses while the sender's guesses are spent, whether the room exists or not.
  std::shared_ptr<Room> FindByName(const Request& request, const std::string& name);
  void CountWrongGuess(const WebSocketPeer& peer, Clock::time_point now);
  // Leaves the room (telling the peer when `tell`) and, when `andLobby`, the lobby too.
  void LeaveRoom(const WebSocketPeer* peer, Connection& connection, bool tell,
                 const nlohmann::json& id);
  void LeaveEverything(const WebSocketPeer* peer, Connection& connection, bool tell);
  static void RequireNoRoom(const Connection& connection);
  static Room& RequireRoom(const Connection& connection);
  void Error(const std::shared_ptr<WebSocketPeer>& peer, const std::string& code,
             const std::string& text, const std::string& op, const nlohmann::json& id);

  const std::vector<std::string> regions;
  Metrics& metrics;
  const RoomLimits limits;
  const Now now;
  const RoomInput input;
  // Shared by all connections, so that reconnecting refills nothing.
  KeyedRateLimiter addressMessages;
  KeyedRateLimiter accountMessages;
  KeyedRateLimiter addressGuesses;
  KeyedRateLimiter accountGuesses;
  // Held from the check of the guess buckets to the charge of a wrong guess, so that
  // lookups racing on several threads cannot all pass on the same last token.
  std::mutex guessMutex;
  std::map<std::string, Handler> handlers;
  std::map<std::string, std::unique_ptr<RegionDirectory>> directories;
  // Shared for the lookup of every message, exclusive to add or drop a connection.
  std::shared_mutex mutex;
  std::map<const WebSocketPeer*, std::shared_ptr<Connection>> connections;
};

}  // namespace quarzel::server
