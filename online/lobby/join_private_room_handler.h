#pragma once

#include <memory>

#include "online/lobby/lobby_panel.h"

namespace quarzel {

class GameObject;

// The join panel: a private room is joined by typing its key. Opening it empties the field.
class JoinPrivateRoomHandler : public LobbyPanel {
 public:
  using LobbyPanel::LobbyPanel;

  std::weak_ptr<GameObject> roomKeyInputTextField;

  void OnJoinPrivateRoomButtonClick();
  void OnInputFieldValueChanged();

 protected:
  void OnEnable() override;
};

}  // namespace quarzel
