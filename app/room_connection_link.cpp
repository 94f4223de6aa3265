/*
 * Passes calls both ways between the shell and the network objects. Build creates those objects
 * once; after that, shell calls go through NetworkManager::Instance, while the network side calls
 * back into the stored preferences, the wallet and the screens. The link declares no fields and
 * looks up its target on each call, so it can be used before Build, after a failed one and while
 * no UI exists: actions on a missing target do nothing, and connection and coin queries return
 * false or zero.
 */
#include "app/room_connection_link.h"

#include <cstdio>

#include "app/first_scene.h"
#include "app/ports/wallet_port.h"
#include "app/preference_manager.h"
#include "app/screens/online_game_play_screen_handler.h"
#include "app/screens/online_multiplayer_screen_handler.h"
#include "app/screens/settings_screen_handler.h"
#include "app/ui_manager.h"
#include "online/network/network_manager.h"
#include "online/network/websocket_room_transport.h"
#include "online/rooms/network_room.h"
#include "online/rooms/room_listing_manager.h"
#include "platform/engine/engine.h"
#include "platform/services/net/cloud_settings.h"

namespace quarzel {

RoomConnectionLink::RoomConnectionLink() = default;
RoomConnectionLink::~RoomConnectionLink() = default;

void RoomConnectionLink::Build(Engine& engine, const std::string& deploymentFile) {
  // One network manager at a time: a second Build keeps the existing one and ignores its
  // arguments.
  if (NetworkManager::Instance() != nullptr)
    return;
  CloudSettingsLoad settings = LoadCloudSettings(deploymentFile, ProcessEnvironment());
  ServiceUrlParse url = ParseServiceUrl(settings.settings.serverUrl);
  if (!url.url) {
    // Without a usable address the app stays offline; every online feature says so.
    std::fprintf(stderr, "quarzel: room service: %s\n", url.error.c_str());
    // Returning before any object is created leaves NetworkManager::Instance null, which the
    // methods below treat as offline.
    return;
  }
  Engine* owner = &engine;
  // The transport hands its work to the engine's queue instead of running it itself. The closure
  // holds a bare engine pointer, so the transport must not outlive the engine.
  auto transport = std::make_unique<WebSocketRoomTransport>(
      *url.url, NetContextOptions{settings.settings.caFile},
      [owner](std::function<void()> work) { owner->Queue().Post(std::move(work)); });
  GameObject& holder = engine.CreateObject("NetworkManager");
  engine.DontDestroyOnLoad(holder);
  // The manager and the room both receive this link by reference, which is why it has to outlive
  // them.
  holder.AddComponent<NetworkManager>(std::move(transport), *this, kDefaultServerName);
  holder.AddComponent<RoomListingManager>(OnlineMultiplayerScreenHandler::kContentPath,
                                          &OnlineMultiplayerScreenHandler::CreateRoomRow);
  holder.AddComponent<NetworkRoom>(*this, kMultiPlayerSceneIndex);
}

bool RoomConnectionLink::IsConnected() const {
  const NetworkManager* network = NetworkManager::Instance();
  return network != nullptr && network->IsConnected();
}

int RoomConnectionLink::RoundTripMs() const {
  const NetworkManager* network = NetworkManager::Instance();
  // Zero also stands for no manager, so it is no proof of a fast connection; IsConnected tells the
  // two apart.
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
    // The handler can be missing even when the UI exists, so both are tested.
    if (auto* settings = ui->Handler<SettingsScreenHandler>(GameScreens::SettingsScreen))
      settings->UpdateServer();
  }
}

void RoomConnectionLink::NotifyDisconnected() {
  // The match being played ends as a connection loss; the flags tell every other online
  // feature.
  if (auto* ui = UIManager::Instance()) {
    if (auto* match = ui->Handler<OnlineGamePlayScreenHandler>(GameScreens::OnlineGamePlayScreen))
      match->OnDisconnected();
  }
}

std::string RoomConnectionLink::StoredRoomKey() const {
  return PreferenceManager::RoomKey();
}

void RoomConnectionLink::StoreRoomKey(const std::string& key) {
  PreferenceManager::RoomKey(key);
}

namespace {

// Null both without a UI and with a UI that has no wallet, so callers need only one test.
WalletPort* Wallet() {
  UIManager* ui = UIManager::Instance();
  return ui != nullptr ? ui->Services().wallet : nullptr;
}

OnlineMultiplayerScreenHandler* Lobby() {
  UIManager* ui = UIManager::Instance();
  return ui != nullptr
             ? ui->Handler<OnlineMultiplayerScreenHandler>(GameScreens::OnlineMultiplayerScreen)
             : nullptr;
}

}  // namespace

int RoomConnectionLink::Coins() const {
  const WalletPort* wallet = Wallet();
  return wallet != nullptr ? wallet->Coins() : 0;
}

void RoomConnectionLink::SetMatchEntryFee(int fee) {
  // Written into the wallet's current record through the returned reference; without a wallet the
  // fee is dropped.
  if (WalletPort* wallet = Wallet())
    wallet->CurrentMatch().entryFee = fee;
}

void RoomConnectionLink::ShowLobbyError(const std::string& text) {
  if (auto* lobby = Lobby())
    lobby->DisplayErrorMessage(text);
}

void RoomConnectionLink::OpenJoinConfirmation(const std::string& roomKey, int fee) {
  if (auto* lobby = Lobby())
    lobby->ConfirmPrivateJoin(roomKey, fee);
}

void RoomConnectionLink::ShowOnlineMatchScreen() {
  if (auto* ui = UIManager::Instance())
    ui->ActivateSpecificScreen(GameScreens::OnlineGamePlayScreen);
}

}  // namespace quarzel
