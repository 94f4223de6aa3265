#include "app/room_connection_link.h"

#include <cstdio>

#include "app/preference_manager.h"
#include "app/screens/settings_screen_handler.h"
#include "app/ui_manager.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "platform/engine/engine.h"
#include "platform/services/net/cloud_settings.h"

namespace quarzel {

RoomConnectionLink::RoomConnectionLink() = default;
RoomConnectionLink::~RoomConnectionLink() = default;

void RoomConnectionLink::Build(Engine& engine, const std::string& deploymentFile) {
  if (NetworkManager::Instance() != nullptr)
    return;
  CloudSettingsLoad settings = LoadCloudSettings(deploymentFile, ProcessEnvironment());
  ServiceUrlParse url = ParseServiceUrl(settings.settings.serverUrl);
  if (!url.url) {
    // Without a usable address the app stays offline; every online feature says so.
    std::fprintf(stderr, "quarzel: room service: %s\n", url.error.c_str());
    return;
  }
  Engine* owner = &engine;
  auto transport = std::make_unique<WebSocketRoomTransport>(
      *url.url, NetContextOptions{settings.settings.caFile},
      [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); });
  GameObject& holder = engine.CreateObject("NetworkManager");
  engine.DontDestroyOnLoad(holder);
  holder.AddComponent<NetworkManager>(std::move(transport), *this, kDefaultServerName);
}

bool RoomConnectionLink::IsConnected() const {
  const NetworkManager* network = NetworkManager::Instance();
  return network != nullptr && network->IsConnected();
}

int RoomConnectionLink::RoundTripMs() const {
  const NetworkManager* network = NetworkManager::Instance();
  return network != nullptr ? network->RoundTripMs() : 0;
}

void RoomConnectionLink::Disconnect() {
  if (auto* network = NetworkManager::Instance())
    network->Disconnect();
}

void RoomConnectionLink::Connect() {
  if (auto* network = NetworkManager::Instance())
    network->ConnectToServer();
}

std::string RoomConnectionLink::StoredRegion() const {
  return PreferenceManager::Server();
}

void RoomConnectionLink::StoreRegion(const std::string& region) {
  PreferenceManager::Server(region);
}

void RoomConnectionLink::ShowLoadingScreen() {
  if (auto* ui = UIManager::Instance())
    ui->ActivateScreen(GameScreens::LoadingScreen);
}

void RoomConnectionLink::HideLoadingScreen() {
  if (auto* ui = UIManager::Instance())
    ui->DeactivateScreen(GameScreens::LoadingScreen);
}

void RoomConnectionLink::RefreshRegionMarks() {
  if (auto* ui = UIManager::Instance()) {
    if (auto* settings = ui->Handler<SettingsScreenHandler>(GameScreens::SettingsScreen))
      settings->UpdateServer();
  }
}

void RoomConnectionLink::NotifyDisconnected() {
  // The online match screen has no connection-lost handling yet; the flags already
  // tell every online feature that the connection is gone.
}

}  // namespace quarzel
