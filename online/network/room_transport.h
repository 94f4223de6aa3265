#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/rooms/room_records.h"

namespace quarzel {

// One connection to the room service. Events run on the main thread; none runs after
// the transport is destroyed, and none of an attempt that was replaced or cancelled.
class RoomTransport {
 public:
  struct Handlers {
    // The service accepted the connection in this region.
    std::function<void(const std::string& region)> connected;
    // An established connection ended (not raised for attempts that never connected).
    std::function<void(const std::string& cause)> disconnected;
    std::function<void(const std::vector<std::string>& regions)> regions;
    std::function<void(int roundTripMs)> roundTrip;
    // The service refused the connect request (code such as "UnknownRegion").
    std::function<void(const std::string& code, const std::string& message)> refused;

    // A batch of the lobby's room list: the whole list on joining the lobby (and again on
    // leaving a room), then changes. `startsWholeList` marks the first batch of a whole list.
    std::function<void(const std::vector<RoomInfo>& rooms, bool startsWholeList)> roomList;
    // This device entered a room (created or joined); the state as the service gave it.
    std::function<void(const RoomState& room)> joinedRoom;
    std::function<void(const std::string& code, const std::string& message)> createRoomFailed;
    std::function<void(const std::string& code, const std::string& message)> joinRoomFailed;
    std::function<void(const std::string& code, const std::string& message)> joinRandomFailed;
    // This device is out of its room (asked to leave, or the room went away).
    std::function<void()> leftRoom;
    std::function<void(const RoomPlayer& player)> playerEntered;
    std::function<void(int actorNumber)> playerLeft;
    std::function<void(int actorNumber, const std::string& nickName)> playerNickName;
    std::function<void(int masterActor)> masterChanged;
    // The room's properties and open flag after a change by its master client.
    std::function<void(const RoomProperties& properties, bool isOpen)> roomChanged;
    // The master client loaded this scene for the room (also told to later arrivals).
    std::function<void(int buildIndex)> loadScene;
    std::function<void(const RoomCall& call)> call;
    std::function<void(const NetworkedObject& object)> objectCreated;
    // The answer to an entry-fee lookup: the fee, or nothing when no such room exists.
    std::function<void(const std::string& roomName, std::optional<int> entryFee)> entryFee;
    // The service refused a room operation after the room was entered.
    std::function<void(const std::string& code, const std::string& message)> roomError;
  };

  virtual ~RoomTransport() = default;
  virtual void SetHandlers(Handlers handlers) = 0;
  // Starts a new attempt, dropping any earlier connection or attempt.
  virtual void Connect(const std::string& region) = 0;
  // Abandons an attempt that has not connected yet; a connection is left alone.
  virtual void CancelAttempt() = 0;
  // Ends the connection; raises `disconnected` ("ClientRequest") when one was established.
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  // Asks for a round-trip measurement while connected.
  virtual void Ping() = 0;

  // Lobby and rooms. Each is a request; its outcome arrives as an event.
  virtual void JoinLobby() = 0;
  virtual void CreateRoom(const std::string& name, const RoomOptions& options) = 0;
  virtual void JoinRoom(const std::string& name) = 0;
  virtual void JoinRandomRoom() = 0;
  virtual void LeaveRoom() = 0;
  virtual void LookUpEntryFee(const std::string& roomName) = 0;

  // Inside a room.
  virtual void SetNickName(const std::string& nickName) = 0;
  // Master client only: changes the given properties and the open flag.
  virtual void SetRoomProperties(const RoomProperties& properties) = 0;
  virtual void SetRoomOpen(bool isOpen) = 0;
  virtual void LoadScene(int buildIndex) = 0;
  virtual void SendCall(int viewId, const std::string& method, const std::vector<RoomValue>& args,
                        RpcTarget target, bool keep) = 0;
  // Unrotated, at `position`; the service allocates its view id.
  virtual void CreateObject(const std::string& templateName, const float (&position)[3],
                            const std::vector<RoomValue>& data) = 0;
};

}  // namespace quarzel
