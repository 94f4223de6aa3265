#pragma once

#include <memory>
#include <string>

#include "platform/engine/behaviour.h"

namespace quarzel {

class GameObject;
class LobbyShell;

// The question before a private room is joined: its entry fee, yes or no. One instance,
// registered when it starts.
class PrivateJoinRoomConfirmation : public Behaviour {
 public:
  static PrivateJoinRoomConfirmation* Instance();

  explicit PrivateJoinRoomConfirmation(LobbyShell& shell) : shell(shell) {}

  std::weak_ptr<GameObject> ConfirmationPannel;
  std::weak_ptr<GameObject> ShowCoins;
  // The key waiting for confirmation.
  std::string roomKey;

  void SetupNotification(const std::string& key, int coins);
  void JoinRoom();
  // The no-button: only hides the panel.
  void OnNoButtonClick();

 protected:
  void Awake() override;

 private:
  LobbyShell& shell;
};

}  // namespace quarzel
