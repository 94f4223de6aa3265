/*
 * Links the app to the room service: requests go out through the transport, and its events update
 * a local copy of the joined room and raise signals for the rest of the app. Awake claims the
 * single instance and wires the events; without that claim Update does nothing. Update starts a
 * connection attempt whenever tryToConnectToRoomServer is false, and CheckConnection and
 * OnDisconnected lower that flag to get a new one. The room copy exists from OnJoinedRoom to
 * OnLeftRoom, and handlers and requests that need a room do nothing outside that span.
 */
#include "online/network/network_manager.h"

#include <cstdio>

#include "engine/game_manager.h"
#include "online/rooms/room_listing_manager.h"
#include "online/rooms/whole_number.h"
#include "platform/engine/engine.h"
#include "platform/engine/single_instance.h"

namespace quarzel {
namespace {

// PlayerList returns a reference, so without a room it needs a list that outlives the call.
const std::vector<RoomPlayer> kNoPlayers;

}  // namespace

NetworkManager* NetworkManager::Instance() {
  return SingleInstance<NetworkManager>::Get();
}

NetworkManager::NetworkManager(std::unique_ptr<RoomTransport> transport, NetworkShell& shell,
                               std::string defaultServerName)
    : defaultServerName(std::move(defaultServerName)),
      transport(std::move(transport)),
      shell(shell) {}

NetworkManager::~NetworkManager() {
  // The transport's events capture this manager; none may arrive once it is gone.
  if (transport)
    transport->SetHandlers({});
}

void NetworkManager::Awake() {
  // A further instance stops here, with no handlers set and claimed left as it was, so it never
  // drives the connection.
  if (!SingleInstance<NetworkManager>::Claim(*this))
    return;
  claimed = true;
  RoomTransport::Handlers h;
  h.connected = [this](const std::string& region) { OnConnected(region); };
  h.disconnected = [this](const std::string& cause) { OnDisconnected(cause); };
  h.regions = [this](const std::vector<std::string>& list) {
    regions = list;
    regionsChanged.Raise();
  };
  h.roundTrip = [this](int ms) {
    roundTripMs = ms;
    roundTripMeasured = true;
  };
  h.refused = [this](const std::string& code, const std::string& message) {
    OnRefused(code, message);
  };
  h.roomList = [](const std::vector<RoomInfo>& rooms, bool startsWholeList) {
    auto* listing = RoomListingManager::Instance();
    if (listing == nullptr)
      return;
    // Rooms that ended while this device was away from the lobby get no removal notice.
    if (startsWholeList)
      listing->ClearRows();
    listing->OnRoomListUpdate(rooms);
  };
  h.joinedRoom = [this](const RoomState& state) { OnJoinedRoom(state); };
  h.createRoomFailed = [this](const std::string&, const std::string& message) {
    OnRoomRequestFailed(message);
  };
  h.joinRoomFailed = [this](const std::string&, const std::string& message) {
    OnRoomRequestFailed(message);
  };
  h.joinRandomFailed = [this](const std::string&, const std::string&) {
    shell.HideLoadingScreen();
  };
  h.leftRoom = [this] { OnLeftRoom(); };
  h.playerEntered = [this](const RoomPlayer& player) { OnPlayerEntered(player); };
  h.playerLeft = [this](int actor) { OnPlayerLeft(actor); };
  h.playerNickName = [this](int actor, const std::string& name) {
    if (!room)
      return;
    for (RoomPlayer& p : room->players) {
      if (p.actorNumber == actor)
        p.nickName = name;
    }
  };
  h.masterChanged = [this](int actor) {
    if (!room)
      return;
    room->masterActor = actor;
    masterClientSwitched.Raise(actor);
  };
  h.roomChanged = [this](const RoomProperties& properties, bool isOpen) {
    if (!room)
      return;
    room->customProperties = properties;
    room->isOpen = isOpen;
    roomPropertiesChanged.Raise();
  };
  // The scene is noted in the room copy even if OnLoadScene then decides not to load it.
  h.loadScene = [this](int buildIndex) {
    if (room)
      room->scene = buildIndex;
    OnLoadScene(buildIndex);
  };
  // Calls and created objects are passed on only while in a room; one that arrives after leaving
  // is dropped.
  h.call = [this](const RoomCall& call) {
    if (room)
      callReceived.Raise(call);
  };
  h.objectCreated = [this](const NetworkedObject& object) {
    if (room)
      objectCreated.Raise(object);
  };
  h.entryFee = [this](const std::string& name, std::optional<int> fee) { OnEntryFee(name, fee); };
  h.roomError = [](const std::string& code, const std::string& message) {
    std::fprintf(stderr, "quarzel: room service refused a room request: %s: %s\n", code.c_str(),
                 message.c_str());
  };
  transport->SetHandlers(std::move(h));
}

void NetworkManager::Update() {
  GameManager* game = GameManager::Instance();
  if (!claimed || game == nullptr)
    return;
  // The flag stays up during an attempt and while connected, so one attempt starts each time it is
  // lowered.
  if (!game->tryToConnectToRoomServer) {
    // A check left from an earlier attempt would cut this one short.
    CancelInvoke(kCheckCall);
    ConnectToServer();
    game->tryToConnectToRoomServer = true;
    Invoke(kCheckCall, kCheckDelaySeconds, [this] { CheckConnection(); });
  }
  // The round trip is measured on real time so a paused match does not freeze it.
  const double now = GetEngine().UnscaledTime();
  if (game->connectedToRoomServer && transport->IsConnected() && now >= nextPingAt) {
    // Counted from now and not from the missed due time, so a long frame is followed by one ping
    // and not a burst.
    nextPingAt = now + kPingIntervalSeconds;
    transport->Ping();
  }
  ExpireLookUps();
}

// True when Update has an attempt to start or pings to send. While an attempt is merely pending it
// has neither, and this returns false.
bool NetworkManager::NeedsFrames() const {
  const GameManager* game = GameManager::Instance();
  return claimed && game != nullptr &&
         (!game->tryToConnectToRoomServer || game->connectedToRoomServer);
}

void NetworkManager::CheckConnection() {
  GameManager* game = GameManager::Instance();
  if (game == nullptr)
    return;
  // A link that has dropped must not pass as connected, so the flag is corrected before it is
  // tested below.
  if (!transport->IsConnected())
    game->connectedToRoomServer = false;
  if (!game->connectedToRoomServer) {
    // An attempt still hanging by now is given up; the next frame starts a fresh one.
    transport->CancelAttempt();
    game->tryToConnectToRoomServer = false;
  }
}

void NetworkManager::ConnectToServer() {
  std::string region = shell.StoredRegion();
  // The default is stored as well as used, so the stored region names the one being asked for.
  if (region.empty()) {
    region = defaultServerName;
    shell.StoreRegion(region);
  }
  transport->Connect(region);
}

bool NetworkManager::ChangeRegion(const std::string& serverToken) {
  const GameManager* game = GameManager::Instance();
  if (game == nullptr || !game->connectedToRoomServer)
    return false;
  shell.ShowLoadingScreen();
  // Stored before disconnecting, because ConnectToServer reads the region back from the shell when
  // the new attempt starts.
  shell.StoreRegion(serverToken);
  transport->Disconnect();
  StartRoutine(RegionChangeRoutine());
  return true;
}

Routine NetworkManager::RegionChangeRoutine() {
  // The old connection has to be down before Connect is called for the new region, so this looks
  // again each frame.
  while (transport->IsConnected())
    co_await NextFrame();
  ConnectToServer();
}

void NetworkManager::Disconnect() {
  transport->Disconnect();
}

bool NetworkManager::IsConnected() const {
  return transport->IsConnected();
}

// Goes by the flag OnConnected raises after asking for the lobby, not by the transport, so a link
// that is only just up does not count yet.
bool NetworkManager::ConnectedOrTell() {
  const GameManager* game = GameManager::Instance();
  if (game != nullptr && game->connectedToRoomServer)
    return true;
  shell.ShowLobbyError(kNoConnection);
  return false;
}

void NetworkManager::CreatePublicRoom(const std::string& roomKey, int roomSize,
                                      const std::string& entryfee) {
  CreateRoom(roomKey, roomSize, entryfee, false);
}

void NetworkManager::CreatePrivateRoom(const std::string& roomKey, int roomSize,
                                       const std::string& entryfee) {
  CreateRoom(roomKey, roomSize, entryfee, true);
}

void NetworkManager::CreateRoom(const std::string& roomKey, int roomSize,
                                const std::string& entryfee, bool isPrivate) {
  if (!ConnectedOrTell())
    return;
  shell.ShowLoadingScreen();
  if (GameManager* game = GameManager::Instance()) {
    // Any other size leaves NumberOfPlayers as it was.
    if (roomSize == 2)
      game->NumberOfPlayers = "TwoPlayersGame";
    else if (roomSize == 3)
      game->NumberOfPlayers = "ThreePlayersGame";
    else if (roomSize == 4)
      game->NumberOfPlayers = "FourPlayersGame";
  }
  if (isPrivate) {
    roomType = "Private";
    // OnLeftRoom reads this key back to take the room's row off the list.
    shell.StoreRoomKey(roomKey);
  } else {
    roomType = "Public";
  }
  RoomOptions options;
  // Private rooms are visible to the lobby too; the private property, listed in lobbyProperties,
  // is what tells them apart.
  options.isVisible = true;
  options.isOpen = true;
  options.maxPlayers = roomSize;
  // A fee that does not parse as a 32-bit whole number creates the room with a fee of 0.
  options.customProperties[kEntryFeeProperty] = ParseInt32(entryfee).value_or(0);
  options.customProperties[kPrivateRoomProperty] = isPrivate;
  options.lobbyProperties = {kEntryFeeProperty, kPrivateRoomProperty};
  transport->CreateRoom(roomKey, options);
}

void NetworkManager::JoinPublicRoom(const std::string& roomKey, const std::string& entryfee) {
  if (!ConnectedOrTell())
    return;
  const std::optional<std::int32_t> fee = ParseInt32(entryfee);
  // The fee may equal the balance: with 500 coins a fee of 500 joins and 501 is refused. A fee
  // that cannot be read is refused as well.
  if (fee && shell.Coins() >= *fee) {
    shell.ShowLoadingScreen();
    roomType = "Public";
    transport->JoinRoom(roomKey);
  } else {
    shell.ShowLobbyError(kNotEnoughCoins);
  }
}

void NetworkManager::JoinPrivateRoom(const std::string& roomKey) {
  if (!ConnectedOrTell())
    return;
  RoomListingManager* listing = RoomListingManager::Instance();
  if (listing == nullptr)
    return;
  shell.ShowLoadingScreen();
  // The answer comes later through OnEntryFee, a timeout or a disconnect, so the loading screen is
  // taken down first whatever the outcome.
  listing->GetPrivateRoomEntryFee(roomKey, [this, roomKey](int fee) {
    shell.HideLoadingScreen();
    if (fee == kNoAnswer) {
      shell.ShowLobbyError(kNoConnection);
      return;
    }
    // Must be sorted out before the coin test, which -1 would pass, since a balance of 0 is not
    // below it.
    if (fee == -1) {
      shell.ShowLobbyError("The Room is not Correct");
      return;
    }
    if (shell.Coins() < fee) {
      shell.ShowLobbyError("To Join this room you don't have " + std::to_string(fee) + " coins");
      return;
    }
    // No join is sent yet. The confirmation gets the key and fee, and JoinRoom sends a join
    // without testing coins again.
    roomType = "Private";
    shell.SetMatchEntryFee(fee);
    shell.OpenJoinConfirmation(roomKey, fee);
  });
}

void NetworkManager::JoinRandomRoom() {
  roomType = "Public";
  transport->JoinRandomRoom();
}

void NetworkManager::JoinRoom(const std::string& roomName) {
  transport->JoinRoom(roomName);
}

void NetworkManager::LookUpEntryFee(const std::string& roomName,
                                    std::function<void(int fee)> done) {
  if (!transport->IsConnected()) {
    // Answered from the queue like any other outcome, so callers see one order.
    GetEngine().Queue().Post([done = std::move(done)] { done(kNoAnswer); });
    return;
  }
  // Queued before the request goes out, so even an immediate answer finds its entry.
  lookUps.push_back(
      {roomName, std::move(done), GetEngine().UnscaledTime() + kLookUpTimeoutSeconds});
  transport->LookUpEntryFee(roomName);
}

// Answers carry only the room name, so two look-ups of the same room are served oldest first. An
// answer that comes after its look-up expired finds no entry and is ignored.
void NetworkManager::OnEntryFee(const std::string& roomName, std::optional<int> fee) {
  for (auto it = lookUps.begin(); it != lookUps.end(); ++it) {
    if (it->roomName == roomName) {
      // The callback is moved out and the entry erased before the call, because the callback may
      // start another look-up and change the queue under the iterator.
      auto done = std::move(it->done);
      lookUps.erase(it);
      // A missing fee becomes -1, which JoinPrivateRoom reports as an incorrect room.
      done(fee.value_or(-1));
      return;
    }
  }
}

void NetworkManager::ExpireLookUps() {
  const double now = GetEngine().UnscaledTime();
  // Every look-up gets the same timeout, so the queue is in deadline order and the loop can stop
  // at the first one not yet due.
  while (!lookUps.empty() && lookUps.front().deadline <= now) {
    auto done = std::move(lookUps.front().done);
    lookUps.pop_front();
    done(kNoAnswer);
  }
}

const std::vector<RoomPlayer>& NetworkManager::PlayerList() const {
  return room ? room->players : kNoPlayers;
}

bool NetworkManager::IsMasterClient() const {
  // Actor 0 stands for no master; without that test a local actor still at 0 would count as
  // master.
  return room && room->masterActor != 0 && room->masterActor == room->localActor;
}

void NetworkManager::SetNickName(const std::string& name) {
  // Kept while offline too, so OnConnected can send it once there is a connection.
  nickName = name;
  // The service keeps it for the rooms this connection enters; members hear of the change.
  if (transport->IsConnected())
    transport->SetNickName(name);
}

std::string NetworkManager::NickNameOf(int actorNumber) const {
  for (const RoomPlayer& p : PlayerList()) {
    if (p.actorNumber == actorNumber)
      return p.nickName;
  }
  return "";
}

void NetworkManager::SetRoomProperties(const RoomProperties& properties) {
  // The local copy is left alone; it changes when the service reports the new properties through
  // roomChanged.
  if (room)
    transport->SetRoomProperties(properties);
}

void NetworkManager::CloseRoom() {
  if (room)
    transport->SetRoomOpen(false);
}

void NetworkManager::LeaveRoom() {
  if (room)
    transport->LeaveRoom();
}

void NetworkManager::LoadLevel(int buildIndex) {
  if (!IsMasterClient())
    return;
  // Only asks the service. This device loads the scene when the loadScene event comes back,
  // through OnLoadScene.
  transport->LoadScene(buildIndex);
}

void NetworkManager::RPC(int viewId, const std::string& method, RpcTarget target, bool keep,
                         const std::vector<RoomValue>& args) {
  if (room)
    transport->SendCall(viewId, method, args, target, keep);
}

void NetworkManager::Instantiate(const std::string& templateName, const float (&position)[3],
                                 const std::vector<RoomValue>& data) {
  if (room)
    transport->CreateObject(templateName, position, data);
}

void NetworkManager::OnConnected(const std::string& region) {
  GameManager* game = GameManager::Instance();
  if (game == nullptr)
    return;
  transport->JoinLobby();
  automaticallySyncScene = true;
  if (!nickName.empty())
    transport->SetNickName(nickName);
  game->connectedToRoomServer = true;
  game->serverName = region;
  // Makes a ping due at once, so the round trip is known soon after connecting.
  nextPingAt = GetEngine().UnscaledTime();
  shell.RefreshRegionMarks();
  shell.HideLoadingScreen();
}

void NetworkManager::OnDisconnected(const std::string& cause) {
  // The room went with the connection.
  if (room)
    OnLeftRoom();
  GameManager* game = GameManager::Instance();
  if (game != nullptr) {
    game->connectedToRoomServer = false;
    // Lets the next Update start a fresh attempt.
    game->tryToConnectToRoomServer = false;
  }
  std::fprintf(stderr, "quarzel: room service disconnected (%s)\n", cause.c_str());
  // No answer can come over the lost connection, so waiting callers get kNoAnswer now instead of
  // at their deadline. Each entry is removed before its callback runs, as the callback may queue
  // another.
  while (!lookUps.empty()) {
    auto done = std::move(lookUps.front().done);
    lookUps.pop_front();
    done(kNoAnswer);
  }
  shell.NotifyDisconnected();
}

void NetworkManager::OnRefused(const std::string& code, const std::string& message) {
  std::fprintf(stderr, "quarzel: room service refused the connection: %s: %s\n", code.c_str(),
               message.c_str());
  // A stored region the service no longer offers would keep the app offline for good.
  if (code == "UnknownRegion" && shell.StoredRegion() != defaultServerName)
    shell.StoreRegion("");
}

void NetworkManager::OnJoinedRoom(const RoomState& state) {
  // Stored before roomJoined is raised, so listeners can already read the players and the master.
  room = state;
  if (GameManager* game = GameManager::Instance())
    game->joinedRoom = true;
  roomJoined.Raise();
  // A later arrival finds the room's scene in the room itself.
  if (room && room->scene)
    OnLoadScene(*room->scene);
}

void NetworkManager::OnRoomRequestFailed(const std::string& message) {
  shell.ShowLobbyError(message);
  shell.HideLoadingScreen();
}

void NetworkManager::OnLeftRoom() {
  // Emptied first, so roomLeft listeners see no players and IsMasterClient false.
  room.reset();
  if (auto* listing = RoomListingManager::Instance())
    listing->DestroyRoomFromList(shell.StoredRoomKey());
  if (GameManager* game = GameManager::Instance())
    game->joinedRoom = false;
  roomLeft.Raise();
}

void NetworkManager::OnPlayerEntered(const RoomPlayer& player) {
  if (!room)
    return;
  room->players.push_back(player);
  playerEntered.Raise(player);
}

void NetworkManager::OnPlayerLeft(int actorNumber) {
  if (!room)
    return;
  for (auto it = room->players.begin(); it != room->players.end(); ++it) {
    if (it->actorNumber == actorNumber) {
      // Copied because erasing destroys the entry. Listeners get the departed player's details
      // while PlayerList no longer holds them.
      const RoomPlayer gone = *it;
      room->players.erase(it);
      playerLeft.Raise(gone);
      return;
    }
  }
}

void NetworkManager::OnLoadScene(int buildIndex) {
  if (!room || !automaticallySyncScene)
    return;
  // A scene that is already active is not loaded again, which would restart it under the players.
  if (GetEngine().ActiveSceneIndex() != buildIndex)
    GetEngine().LoadScene(buildIndex);
}

}  // namespace quarzel
