#include "online/match/online_table.h"

#include "engine/board/domino_positions_manager.h"
#include "engine/presentation/art/seat_pictures.h"
#include "engine/presentation/dynamic_image.h"
#include "engine/presentation/emoji.h"
#include "engine/presentation/player_icon.h"
#include "engine/presentation/table_builder.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace quarzel::online {

void OnlineTable::Deliver(const RoomCall& call) {
  if (call.viewId == kMatchViewId) {
    manager->OnRoomCall(call);
  } else if (call.viewId == kSeatViewId) {
    gameSetup->OnRoomCall(call);
  } else {
    manager->Rejections().Reject(call.senderActor, "(view " + std::to_string(call.viewId) + ")",
                                 "a view that does not exist");
  }
}

OnlineTable BuildOnlineTable(Engine& engine, MatchRoom& room, OnlineMatchHost& matchHost,
                             SeatsHost& seatsHost) {
  GameObject& holder = engine.CreateObject("OnlineMatch");
  // The table lives for the whole run, like the room connection it plays through.
  engine.DontDestroyOnLoad(holder);
  auto& manager = holder.AddComponent<OnlineDominoesGamePlayManager>();
  auto& setup = holder.AddComponent<GameSetup>();
  TableCallbacks callbacks;
  callbacks.onTileButton = [&manager](int n) {
    const auto own = manager.OwnSeat();
    if (own == Nickname::PLAYER1) {
      manager.OnPlayer1DominoButtonClick(n);
    } else if (own == Nickname::PLAYER2) {
      manager.OnPlayer2DominoButtonClick(n);
    }
  };
  callbacks.onCameraButton = [&manager] { manager.OnCameraButtonClick(); };
  callbacks.onTarget = [&manager](const char* side) { manager.ConnectDominoRequest(side); };
  TableRefs refs = BuildMatchTable(engine, callbacks);
  auto board = refs.dominoGlobalParent.lock();
  // Not the single instance: the offline table's board, when there is one, holds that.
  auto& positions = board->AddComponent<DominoPositionsManager>(false);
  positions.refs = refs;
  positions.onlineConnect = [&manager](const std::string& side) {
    manager.ConnectDominoRequest(side);
  };
  // Drawn once per run: every table shows the same picture until a seat's own arrives.
  static const auto avatar = std::make_shared<const Picture>(art::DefaultAvatar());
  // The picking panel is built once, on seat 1's emoji; whichever seat is this device's
  // opens it, and a pick always goes to the room.
  std::weak_ptr<GameObject> panel;
  for (const SeatView& seat : refs.seats) {
    if (auto icon = seat.icon.lock()) {
      if (auto* emoji = icon->Object().GetComponentInChildren<Emoji>(true)) {
        if (panel.expired())
          panel = emoji->showEmojiPanel;
      }
    }
  }
  for (const SeatView& seat : refs.seats) {
    if (auto icon = seat.icon.lock()) {
      if (auto picture = icon->avatarImage.lock())
        picture->SetImage(avatar);
      if (auto* emoji = icon->Object().GetComponentInChildren<Emoji>(true)) {
        emoji->sendToRoom = [&manager](int index) { manager.NetworkEmoji(index); };
        if (emoji->showEmojiPanel.expired())
          emoji->showEmojiPanel = panel;
        icon->playerEmoji = std::static_pointer_cast<Emoji>(emoji->shared_from_this());
      }
      icon->Object().SetActive(false);
    }
    if (auto panel = seat.panel.lock())
      panel->SetActive(false);
  }
  manager.Attach(refs, &positions, &room, &matchHost, &setup.Seats());
  setup.Attach(refs, &room, &seatsHost);
  setup.setPosition = [&manager](const std::string& nick) { manager.SetPosition(nick); };
  manager.SetTableShown(false);
  return OnlineTable{&manager, &setup, &positions};
}

}  // namespace quarzel::online
