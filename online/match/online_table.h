#pragma once

#include "online/match/match_room.h"
#include "online/match/online_dominoes_game_play_manager.h"
#include "online/match/online_match_host.h"
#include "online/seats/game_setup.h"
#include "online/seats/seats_host.h"

namespace quarzel {
class DominoPositionsManager;
class Engine;
}  // namespace quarzel

namespace quarzel::online {

// The online table of one device: the match table with its board positions, the online
// match manager and the seats, wired to the room and the hosts. Tile buttons go to the
// local seat's handler and target presses straight to the online manager.
struct OnlineTable {
  OnlineDominoesGamePlayManager* manager = nullptr;
  GameSetup* gameSetup = nullptr;
  DominoPositionsManager* positions = nullptr;

  // Hands a received call to the view it is addressed to; calls to other views are
  // ignored and logged once.
  void Deliver(const RoomCall& call);
};

OnlineTable BuildOnlineTable(Engine& engine, MatchRoom& room, OnlineMatchHost& matchHost,
                             SeatsHost& seatsHost);

}  // namespace quarzel::online
