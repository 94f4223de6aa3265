#include "app/offline_table_setup.h"

#include <cstdio>

#include "engine/board/domino_positions_manager.h"
#include "engine/game_manager.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/table_builder.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/services/device_services.h"
#include "platform/storage/settings_store.h"

namespace quarzel {

std::string StoredSettingsMatchHost::Mode() {
  if (modeOverride)
    return *modeOverride;
  return store != nullptr ? store->GetString("MODE", "Light") : "Light";
}

int StoredSettingsMatchHost::DominoSelected() {
  if (styleOverride)
    return *styleOverride;
  return store != nullptr ? store->GetInt("DOMINO_SELECTED", 1) : 1;
}

std::string StoredSettingsMatchHost::DifficultyMode() {
  return store != nullptr ? store->GetString("DIFFICULTY_MODE", "Easy") : "Easy";
}

std::string StoredSettingsMatchHost::Vibration() {
  return store != nullptr ? store->GetString("VIBRATION", "On") : "On";
}

int StoredSettingsMatchHost::WinningPoints() {
  return store != nullptr ? store->GetInt("WINNING_POINTS", 50) : 50;
}

std::string StoredSettingsMatchHost::Username() {
  return store != nullptr ? store->GetString("USER_NAME", "") : "";
}

void StoredSettingsMatchHost::PlayPointsSound() {
  if (effects == nullptr || !pointsClip)
    return;
  effects->clip = pointsClip;
  effects->Play();
}

void StoredSettingsMatchHost::Vibrate() {
  if (device != nullptr)
    device->Vibrate();
}

void StoredSettingsMatchHost::DisplayResult(const std::string& winner) {
  lastResult = winner;
  std::fprintf(stderr, "quarzel: match won by %s%s\n", winner.c_str(),
               endDueToTime ? " (time out)" : "");
}

OfflineDominoesGamePlayManager& BuildOfflineTable(Engine& engine, OfflineMatchHost& host) {
  if (GameManager::Instance() == nullptr) {
    GameObject& holder = engine.CreateObject("GameManager");
    holder.AddComponent<GameManager>();
  }
  GameObject& managers = engine.CreateObject("OfflineMatch");
  auto& manager = managers.AddComponent<OfflineDominoesGamePlayManager>();
  engine.DontDestroyOnLoad(managers);
  TableCallbacks callbacks;
  callbacks.onTileButton = [&manager](int n) { manager.OnDominoButtonClick(n); };
  callbacks.onCameraButton = [&manager] { manager.OnCameraButtonClick(); };
  // The board's manager is created after the table, so the targets find it by instance.
  callbacks.onTarget = [](const char* side) {
    if (auto* p = DominoPositionsManager::Instance())
      p->OnTargetButtonClick(side);
  };
  TableRefs refs = BuildMatchTable(engine, callbacks);
  auto board = refs.dominoGlobalParent.lock();
  auto& positionsManager = board->AddComponent<DominoPositionsManager>();
  positionsManager.refs = refs;
  positionsManager.offlineConnect = [&manager](const std::string& side) {
    manager.ConnectDominoRequest(side);
  };
  manager.defaultAvatarTexture = std::make_shared<const Picture>(art::DefaultAvatar());
  manager.player2Image = std::make_shared<const Picture>(art::ComputerSeatPicture(2));
  manager.player3Image = std::make_shared<const Picture>(art::ComputerSeatPicture(3));
  manager.player4Image = std::make_shared<const Picture>(art::ComputerSeatPicture(4));
  manager.Attach(refs, &positionsManager, &host);
  return manager;
}

}  // namespace quarzel
