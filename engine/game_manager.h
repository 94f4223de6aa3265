#pragma once

#include <optional>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/event.h"

namespace quarzel {

// The settings holder the menus fill before a match, and the app-wide flags and
// events of the connection and the theme. One instance for the life of the app.
class GameManager : public Behaviour {
 public:
  static GameManager* Instance();

  Event<> ModeChange;
  Event<> DisplayRegularAd;
  std::string serverName;
  bool connectedToRoomServer = false;
  bool tryToConnectToRoomServer = false;
  bool joinedRoom = false;
  // Enum member names ("FourPlayersGame", "OfflinePlayerVsAI"); empty when no match is chosen.
  std::optional<std::string> NumberOfPlayers;
  std::optional<std::string> GameType;

 protected:
  void Awake() override;
};

}  // namespace quarzel
