#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/network/network_shell.h"
#include "online/network/room_transport.h"
#include "online/rooms/room_records.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

// Keeps the app connected to the room service for as long as it runs (a new attempt
// every few seconds until connected, the stored region, the connection flags of
// GameManager, the region change and the round-trip time), creates and joins rooms,
// follows the master client's scene, and is the room-level client the online match
// plays through. One instance, kept across scene loads.
class NetworkManager : public Behaviour {
 public:
  static constexpr double kCheckDelaySeconds = 3.0;
  static constexpr double kPingIntervalSeconds = 2.0;
  // An entry-fee lookup the service leaves unanswered this long is given up.
  static constexpr double kLookUpTimeoutSeconds = 10.0;
  static constexpr const char* kCheckCall = "CheckConnection";
  static constexpr const char* kNoConnection = "Internet connection interrupted";
  static constexpr const char* kNotEnoughCoins = "You didn't have enough Coins";

  static NetworkManager* Instance();

  NetworkManager(std::unique_ptr<RoomTransport> transport, NetworkShell& shell,
                 std::string defaultServerName);
  ~NetworkManager() override;

  // Name of a RoomType: "None" until a room is created or joined.
  std::string roomType = "None";
  // Region token used when no region is stored.
  std::string defaultServerName;
  // Load the master client's scenes for the room (switched on when connected).
  bool automaticallySyncScene = false;

  // Picks the region (the stored one, else the default, then stored) and asks to connect.
  void ConnectToServer();
  // Moves the connection to another region. False (and nothing changes) when not connected.
  bool ChangeRegion(const std::string& serverToken);
  void Disconnect();
  bool IsConnected() const;
  // The latest measured round trip; 0 before the first answer.
  int RoundTripMs() const { return roundTripMs; }
  // Loopback answers can take 0 ms, so whether any answer came is told apart.
  bool RoundTripMeasured() const { return roundTripMeasured; }
  // The regions the service offers, as it last reported them (empty before the first answer).
  const std::vector<std::string>& Regions() const { return regions; }
  Event<> regionsChanged;

  // Rooms. The fee texts are decimal, checked by the caller.
  void CreatePublicRoom(const std::string& roomKey, int roomSize, const std::string& entryfee);
  void CreatePrivateRoom(const std::string& roomKey, int roomSize, const std::string& entryfee);
  void JoinPublicRoom(const std::string& roomKey, const std::string& entryfee);
  void JoinPrivateRoom(const std::string& roomKey);
  void JoinRandomRoom();
  // Joins the room by name with no checks (the private-room confirmation).
  void JoinRoom(const std::string& roomName);
  // Asks the service for one room's entry fee; `done` gets the fee, -1 when the service
  // knows no such room, or kNoAnswer when it could not be asked or did not answer in time.
  // `done` runs on a later frame, never inside this call.
  static constexpr int kNoAnswer = -2;
  void LookUpEntryFee(const std::string& roomName, std::function<void(int fee)> done);

  // The room-level client.
  bool InRoom() const { return room.has_value(); }
  // The room this device is in, or null.
  const RoomState* CurrentRoom() const { return room ? &*room : nullptr; }
  const std::vector<RoomPlayer>& PlayerList() const;
  bool IsMasterClient() const;
  int LocalActorNumber() const { return room ? room->localActor : 0; }
  // This device's name in rooms (its seat name once it has one).
  const std::string& NickName() const { return nickName; }
  void SetNickName(const std::string& name);
  // The nickname of a member, or empty.
  std::string NickNameOf(int actorNumber) const;
  // Master client only; the service refuses the others.
  void SetRoomProperties(const RoomProperties& properties);
  void CloseRoom();
  void LeaveRoom();
  // Master client: every member, this one included, and every later arrival loads the scene.
  void LoadLevel(int buildIndex);
  void RPC(int viewId, const std::string& method, RpcTarget target, bool keep,
           const std::vector<RoomValue>& args);
  void Instantiate(const std::string& templateName, const float (&position)[3],
                   const std::vector<RoomValue>& data);

  // Room events, raised on the main thread.
  Event<> roomJoined;
  Event<> roomLeft;
  Event<const RoomPlayer&> playerEntered;
  Event<const RoomPlayer&> playerLeft;
  Event<int> masterClientSwitched;
  Event<> roomPropertiesChanged;
  Event<const RoomCall&> callReceived;
  Event<const NetworkedObject&> objectCreated;

 protected:
  void Awake() override;
  void Update() override;
  // Every frame while connected (the pings) or about to start an attempt; in between,
  // an attempt's answer and its check are posted work and a timed call.
  bool NeedsFrames() const override;

 private:
  struct PendingLookUp {
    std::string roomName;
    std::function<void(int)> done;
    double deadline = 0;
  };

  void CheckConnection();
  void CreateRoom(const std::string& roomKey, int roomSize, const std::string& entryfee,
                  bool isPrivate);
  // False (with the lobby's message) when not connected.
  bool ConnectedOrTell();
  void OnConnected(const std::string& region);
  void OnDisconnected(const std::string& cause);
  void OnRefused(const std::string& code, const std::string& message);
  void OnJoinedRoom(const RoomState& state);
  void OnRoomRequestFailed(const std::string& message);
  void OnLeftRoom();
  void OnPlayerEntered(const RoomPlayer& player);
  void OnPlayerLeft(int actorNumber);
  void OnEntryFee(const std::string& roomName, std::optional<int> fee);
  void OnLoadScene(int buildIndex);
  void ExpireLookUps();
  Routine RegionChangeRoutine();

  std::unique_ptr<RoomTransport> transport;
  NetworkShell& shell;
  std::vector<std::string> regions;
  int roundTripMs = 0;
  bool roundTripMeasured = false;
  double nextPingAt = 0;
  bool claimed = false;
  std::optional<RoomState> room;
  std::string nickName;
  std::deque<PendingLookUp> lookUps;
};

}  // namespace quarzel
