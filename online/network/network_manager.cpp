#include "online/network/network_manager.h"

#include <cstdio>

#include "engine/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/single_instance.h"

namespace quarzel {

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
  if (!SingleInstance<NetworkManager>::Claim(*this))
    return;
  claimed = true;
  transport->SetHandlers(
      {[this](const std::string& region) { OnConnected(region); },
       [this](const std::string& cause) { OnDisconnected(cause); },
       [this](const std::vector<std::string>& list) { regions = list; },
       [this](int ms) {
         roundTripMs = ms;
         roundTripMeasured = true;
       },
       [this](const std::string& code, const std::string& message) { OnRefused(code, message); }});
}

void NetworkManager::Update() {
  GameManager* game = GameManager::Instance();
  if (!claimed || game == nullptr)
    return;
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
    nextPingAt = now + kPingIntervalSeconds;
    transport->Ping();
  }
}

void NetworkManager::CheckConnection() {
  GameManager* game = GameManager::Instance();
  if (game == nullptr)
    return;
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
  shell.StoreRegion(serverToken);
  transport->Disconnect();
  StartRoutine(RegionChangeRoutine());
  return true;
}

Routine NetworkManager::RegionChangeRoutine() {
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

void NetworkManager::OnConnected(const std::string& region) {
  GameManager* game = GameManager::Instance();
  if (game == nullptr)
    return;
  game->connectedToRoomServer = true;
  game->serverName = region;
  nextPingAt = GetEngine().UnscaledTime();
  shell.RefreshRegionMarks();
  shell.HideLoadingScreen();
}

void NetworkManager::OnDisconnected(const std::string& cause) {
  GameManager* game = GameManager::Instance();
  if (game != nullptr) {
    game->connectedToRoomServer = false;
    game->tryToConnectToRoomServer = false;
  }
  std::fprintf(stderr, "quarzel: room service disconnected (%s)\n", cause.c_str());
  shell.NotifyDisconnected();
}

void NetworkManager::OnRefused(const std::string& code, const std::string& message) {
  std::fprintf(stderr, "quarzel: room service refused the connection: %s: %s\n", code.c_str(),
               message.c_str());
  // A stored region the service no longer offers would keep the app offline for good.
  if (code == "UnknownRegion" && shell.StoredRegion() != defaultServerName)
    shell.StoreRegion("");
}

}  // namespace quarzel
