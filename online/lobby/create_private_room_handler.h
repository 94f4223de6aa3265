#pragma once

#include <memory>

#include "online/lobby/create_room_handler.h"

namespace quarzel {

// The private room panel: the key the creator types, the fee and the winning points.
// Opening it empties the key field; the fee field keeps its text.
class CreatePrivateRoomHandler : public CreateRoomHandler {
 public:
  static constexpr const char* kEnterRoomKey = "Enter room key";

  using CreateRoomHandler::CreateRoomHandler;

  std::weak_ptr<GameObject> roomKeyInputTextField;

  void OnCreatePrivateRoomButtonClick();
  void OnInputFieldValueChanged();

 protected:
  void OnEnable() override;
};

}  // namespace quarzel
