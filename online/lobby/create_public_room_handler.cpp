/*
 * Checks the fee, draws a room name and requests a public room under it.
 */
#include "online/lobby/create_public_room_handler.h"

#include "online/lobby/lobby_shell.h"
#include "online/lobby/lobby_texts.h"
#include "online/network/network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/random_source.h"

namespace quarzel {

void CreatePublicRoomHandler::OnCreatePublicRoomButtonClick() {
  // A refused fee ends the click here, before a name is drawn, and without the button sound.
  if (!CheckInputField())
    return;
  const std::string key = GenerateAutoKey();
  if (auto* network = NetworkManager::Instance())
    network->CreatePublicRoom(key, 2, GetText(entryKeyInputTextField));
  shell.SetMatchEntryFee(Fee());
  shell.ButtonSound();
}

std::string CreatePublicRoomHandler::GenerateAutoKey() {
  return GenerateAutoKey(GetEngine().Random());
}

std::string CreatePublicRoomHandler::GenerateAutoKey(RandomSource& random) {
  std::string letters;
  // Range leaves out its upper bound, so 0 to 25 covers A to Z: draws of 16, 10, 57 and 803 give
  // 57QKroom803. Separate statements fix the order of the draws.
  letters += static_cast<char>('A' + random.Range(0, 26));
  letters += static_cast<char>('A' + random.Range(0, 26));
  const int first = random.Range(10, 1000);
  const int second = random.Range(10, 1000);
  return std::to_string(first) + letters + "room" + std::to_string(second);
}

}  // namespace quarzel
