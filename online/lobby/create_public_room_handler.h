#pragma once

#include <string>

#include "online/lobby/create_room_handler.h"

namespace quarzel {

class RandomSource;

// The public room panel: the fee and the winning points; the room's name is generated.
class CreatePublicRoomHandler : public CreateRoomHandler {
 public:
  using CreateRoomHandler::CreateRoomHandler;

  void OnCreatePublicRoomButtonClick();
  // A number from 10 to 999, two capitals, "room" and another number from 10 to 999,
  // e.g. 57QKroom803; the letters are drawn first, then the two numbers.
  std::string GenerateAutoKey();
  static std::string GenerateAutoKey(RandomSource& random);
};

}  // namespace quarzel
