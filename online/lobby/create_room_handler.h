#pragma once

#include <memory>

#include "online/lobby/lobby_panel.h"

namespace quarzel {

class GameObject;

// What the two create panels share: the entry-fee field and its check, the winning-points
// toggles. Opening the panel shows the stored winning points.
class CreateRoomHandler : public LobbyPanel {
 public:
  static constexpr const char* kInvalidFee = "Enter a valid number";
  static constexpr const char* kFeeAboveBalance = "You do not have enough Coins";

  using LobbyPanel::LobbyPanel;

  std::weak_ptr<GameObject> entryKeyInputTextField;
  std::weak_ptr<GameObject> fiftyTogglePrivateRoom;
  std::weak_ptr<GameObject> hundredTogglePrivateRoom;
  std::weak_ptr<GameObject> oneFiftyTogglePrivateRoom;
  std::weak_ptr<GameObject> notification;
  std::weak_ptr<GameObject> notificationText;

  void OnSelectWinningScoreToggleClick(int winningScore);
  void SetWinningScore(int winningPoints);
  // The fee text is a whole number from 1 up to the balance; otherwise the panel's
  // notification says why and the result is false.
  bool CheckInputField();

 protected:
  void OnEnable() override;
  // The fee field's text as a number; only after CheckInputField passed.
  int Fee() const;
};

}  // namespace quarzel
