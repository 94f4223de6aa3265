/*
 * Assembles the offline match in dependency order. The match manager comes first because the
 * button callbacks capture it, then the table, whose board object carries the positions manager.
 * Tile and camera presses go to the match manager, target presses to the positions manager, which
 * gets offlineConnect as its way back.
 */
#include "engine/turn_flow/offline_table.h"

#include "engine/board/domino_positions_manager.h"
#include "engine/game_manager.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/table_builder.h"
#include "engine/turn_flow/offline_dominoes_game_play_manager.h"
#include "platform/engine/engine.h"

namespace quarzel {

OfflineDominoesGamePlayManager& BuildOfflineTable(Engine& engine, OfflineMatchHost& host) {
  if (GameManager::Instance() == nullptr) {
    GameObject& holder = engine.CreateObject("GameManager");
    holder.AddComponent<GameManager>();
  }
  GameObject& managers = engine.CreateObject("OfflineMatch");
  auto& manager = managers.AddComponent<OfflineDominoesGamePlayManager>();
  // The callbacks below hold plain references to the manager, so it must outlive scene changes.
  engine.DontDestroyOnLoad(managers);
  TableCallbacks callbacks;
  callbacks.onTileButton = [&manager](int n) { manager.OnDominoButtonClick(n); };
  callbacks.onCameraButton = [&manager] { manager.OnCameraButtonClick(); };
  // The board's manager is created after the table, so the targets find it by instance.
  callbacks.onTarget = [](const char* side) {
    // A target press does nothing while no positions manager exists.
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
  // Seat 1 gets no picture here, since the player's avatar comes from the host.
  manager.defaultAvatarTexture = std::make_shared<const Picture>(art::DefaultAvatar());
  manager.player2Image = std::make_shared<const Picture>(art::ComputerSeatPicture(2));
  manager.player3Image = std::make_shared<const Picture>(art::ComputerSeatPicture(3));
  manager.player4Image = std::make_shared<const Picture>(art::ComputerSeatPicture(4));
  // The host is passed by address and must outlive the manager.
  manager.Attach(refs, &positionsManager, &host);
  manager.SetTableShown(false);
  return manager;
}

}  // namespace quarzel
