#pragma once

#include "platform/engine/behaviour.h"

namespace quarzel {

class LobbyShell;

// A panel of the online lobby, on the panel's object: closing it hides it and the lobby's
// message and brings the banner back.
class LobbyPanel : public Behaviour {
 public:
  explicit LobbyPanel(LobbyShell& shell) : shell(shell) {}

  void OnCloseButtonClick();

 protected:
  LobbyShell& shell;
};

}  // namespace quarzel
